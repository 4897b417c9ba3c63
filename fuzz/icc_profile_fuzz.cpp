// The input is a JPEG file whose APP2 markers are saved while the header is read and
// put together as spoolex's PNG writer does it. A profile, when there is one, must be
// exactly as long as the data of its markers together.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/addon_messages.h"
#include "codec/icc_markers.h"
#include "tests/support/escaping_errors.h"

namespace {

std::size_t marker_data_bytes(j_decompress_ptr cinfo) {
  std::size_t bytes = 0;
  for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker; marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 2 && marker->data_length >= 14 &&
        std::memcmp(marker->data, "ICC_PROFILE", 12) == 0)
      bytes += marker->data_length - 14;
  }
  return bytes;
}

void read_profile(j_decompress_ptr cinfo, const std::vector<std::uint8_t>& jpeg) {
  jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_mem_src(cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return;
  IccProfile profile = read_icc_profile(cinfo);
  if (profile.data == nullptr) return;
  if (profile.length != marker_data_bytes(cinfo)) std::abort();
  // Every byte is read, so that the sanitizer sees one beyond what was allocated.
  std::vector<JOCTET> copy(profile.data, profile.data + profile.length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that the sanitizer sees any read past the end.
  const std::vector<std::uint8_t> jpeg(data, data + size);
  jpeg_decompress_struct cinfo;
  EscapingErrors errors;
  cinfo.err = throwing_errors(&errors);
  leave_out_library_lines(&errors);
  install_addon_messages(&errors.pub);
  jpeg_create_decompress(&cinfo);
  try {
    read_profile(&cinfo, jpeg);
  } catch (const LibraryError&) {
  }
  jpeg_destroy_decompress(&cinfo);
  return 0;
}
