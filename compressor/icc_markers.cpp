#include "compressor/icc_markers.h"

#include "frontend/addon_messages.h"

namespace {

constexpr JOCTET kIccSignature[] = "ICC_PROFILE";  // with its terminating zero
constexpr unsigned kHeaderBytes = sizeof kIccSignature + 2;
// A marker's length field counts itself: 65535 - 2 - the header.
constexpr unsigned kMaxChunkBytes = 65533 - kHeaderBytes;
constexpr unsigned kMaxMarkers = 255;

}  // namespace

void write_icc_markers(j_compress_ptr cinfo, const JOCTET* profile, unsigned int length) {
  if (profile == nullptr || length == 0) return;
  unsigned markers = (length + kMaxChunkBytes - 1) / kMaxChunkBytes;
  if (length > kMaxMarkers * kMaxChunkBytes)
    raise_addon_error(reinterpret_cast<j_common_ptr>(cinfo), IccProfileTooLarge);
  for (unsigned number = 1; number <= markers; ++number) {
    unsigned chunk = length < kMaxChunkBytes ? length : kMaxChunkBytes;
    jpeg_write_m_header(cinfo, JPEG_APP0 + 2, kHeaderBytes + chunk);
    for (JOCTET byte : kIccSignature) jpeg_write_m_byte(cinfo, byte);
    jpeg_write_m_byte(cinfo, static_cast<int>(number));
    jpeg_write_m_byte(cinfo, static_cast<int>(markers));
    for (unsigned i = 0; i < chunk; ++i) jpeg_write_m_byte(cinfo, profile[i]);
    profile += chunk;
    length -= chunk;
  }
}
