/*
 * Splits a colour profile over numbered APP2 markers on writing and joins them again on reading.
 * Reading first sorts the saved markers into slots by number and checks that they form one whole
 * set, then adds up their lengths and copies them into a single block. A faulty set costs only the
 * profile, while one too long to write ends the run.
 */
#include "codec/icc_markers.h"

#include <cstring>

#include "codec/addon_messages.h"

namespace {

constexpr JOCTET kIccSignature[] = "ICC_PROFILE";  // with its terminating zero
constexpr unsigned kHeaderBytes = sizeof kIccSignature + 2;
constexpr int kMaxMarkers = 255;
static_assert(kHeaderBytes + kIccChunkBytes == 65533, "a marker's data holds 65533 bytes");

bool is_icc_marker(const jpeg_saved_marker_ptr marker) {
  // The length is tested first, so that the comparison and the later reads of the two numbering
  // bytes stay inside the saved data.
  return marker->marker == JPEG_APP0 + 2 && marker->data_length >= kHeaderBytes &&
         std::memcmp(marker->data, kIccSignature, sizeof kIccSignature) == 0;
}

// The markers of the profile by their numbers (slot 0 unused); false when the set
// is not one whole profile.
bool collect_markers(j_decompress_ptr cinfo, jpeg_saved_marker_ptr (&by_number)[kMaxMarkers + 1],
                     int& count) {
  count = 0;
  for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker; marker = marker->next) {
    if (!is_icc_marker(marker)) continue;
    int number = marker->data[sizeof kIccSignature];
    int total = marker->data[sizeof kIccSignature + 1];
    // The first marker sets the count for the rest. A total of 0 leaves count at 0, and then no
    // number passes the test below.
    if (count == 0) count = total;
    if (total != count || number == 0 || number > count || by_number[number] != nullptr)
      return false;
    by_number[number] = marker;
  }
  for (int number = 1; number <= count; ++number) {
    if (by_number[number] == nullptr) return false;
  }
  // Without ICC markers count is 0 and the result true, so a file without a profile brings no
  // warning.
  return true;
}

}  // namespace

void write_icc_markers(j_compress_ptr cinfo, const JOCTET* profile, unsigned int length) {
  if (profile == nullptr || length == 0) return;
  if (length > kMaxIccProfileBytes)
    raise_addon_error(reinterpret_cast<j_common_ptr>(cinfo), IccProfileTooLarge);
  // Rounds up: 65519 bytes take one marker, 65520 take two, the second with a single byte.
  unsigned markers = (length + kIccChunkBytes - 1) / kIccChunkBytes;
  for (unsigned number = 1; number <= markers; ++number) {
    unsigned chunk = length < kIccChunkBytes ? length : kIccChunkBytes;
    // The length given here must match the bytes written below: 12 of signature, two of numbering
    // and the chunk.
    jpeg_write_m_header(cinfo, JPEG_APP0 + 2, kHeaderBytes + chunk);
    for (JOCTET byte : kIccSignature) jpeg_write_m_byte(cinfo, byte);
    jpeg_write_m_byte(cinfo, static_cast<int>(number));
    jpeg_write_m_byte(cinfo, static_cast<int>(markers));
    for (unsigned i = 0; i < chunk; ++i) jpeg_write_m_byte(cinfo, profile[i]);
    profile += chunk;
    length -= chunk;
  }
}

IccProfile read_icc_profile(j_decompress_ptr cinfo) {
  jpeg_saved_marker_ptr by_number[kMaxMarkers + 1] = {};
  int count = 0;
  if (!collect_markers(cinfo, by_number, count)) {
    WARNMS(cinfo, IccProfileDamaged);
    return {nullptr, 0};
  }
  unsigned length = 0;
  for (int number = 1; number <= count; ++number) length += by_number[number]->data_length - kHeaderBytes;
  if (length == 0) return {nullptr, 0};
  // The block lasts only as long as the image pool, which jpeg_finish_decompress releases.
  auto* profile = static_cast<JOCTET*>((*cinfo->mem->alloc_large)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, length));
  JOCTET* out = profile;
  for (int number = 1; number <= count; ++number) {
    std::size_t bytes = by_number[number]->data_length - kHeaderBytes;
    std::memcpy(out, by_number[number]->data + kHeaderBytes, bytes);
    out += bytes;
  }
  return {profile, length};
}
