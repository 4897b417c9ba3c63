/*
 * Splits a colour profile over as many numbered markers as it needs, writing them byte by byte
 * into the open JPEG stream.
 */
#include "compressor/icc_markers.h"

#include "frontend/addon_messages.h"

namespace {

constexpr JOCTET kIccSignature[] = "ICC_PROFILE";  // with its terminating zero
constexpr unsigned kHeaderBytes = sizeof kIccSignature + 2;
static_assert(kHeaderBytes + kIccChunkBytes == 65533, "a marker's data holds 65533 bytes");

}  // namespace

void write_icc_markers(j_compress_ptr cinfo, const JOCTET* profile, unsigned int length) {
  if (profile == nullptr || length == 0) return;
  // This limit keeps both the number and the count within one byte, at most 255.
  if (length > kMaxIccProfileBytes)
    raise_addon_error(reinterpret_cast<j_common_ptr>(cinfo), IccProfileTooLarge);
  // Rounds up: 100000 bytes give 2 markers, holding 65519 and 34481 bytes.
  unsigned markers = (length + kIccChunkBytes - 1) / kIccChunkBytes;
  for (unsigned number = 1; number <= markers; ++number) {
    unsigned chunk = length < kIccChunkBytes ? length : kIccChunkBytes;
    jpeg_write_m_header(cinfo, JPEG_APP0 + 2, kHeaderBytes + chunk);
    for (JOCTET byte : kIccSignature) jpeg_write_m_byte(cinfo, byte);
    jpeg_write_m_byte(cinfo, static_cast<int>(number));
    jpeg_write_m_byte(cinfo, static_cast<int>(markers));
    for (unsigned i = 0; i < chunk; ++i) jpeg_write_m_byte(cinfo, profile[i]);
    profile += chunk;
    length -= chunk;
  }
}
