// The input is read as a colour-map file the way -map reads it, after a JPEG header;
// an accepted map must hold at most 256 distinct colours, and a small image is then
// decoded through it, so the library uses what the reader built.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "decompressor/colour_map.h"
#include "codec/addon_messages.h"
#include "tests/support/escaping_errors.h"
#include "tests/support/jpeg_maker.h"

namespace {

constexpr int kSide = 8;

// A small colour JPEG, made once through the library.
const std::string& small_jpeg() {
  static const std::string bytes = [] {
    FixtureImage image;
    image.width = image.height = kSide;
    image.quality = 75;
    return make_jpeg(image);
  }();
  return bytes;
}

void check_map(j_decompress_ptr cinfo) {
  int count = cinfo->actual_number_of_colors;
  if (count < 1 || count > 256) std::abort();
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < i; ++j) {
      if (cinfo->colormap[0][i] == cinfo->colormap[0][j] &&
          cinfo->colormap[1][i] == cinfo->colormap[1][j] &&
          cinfo->colormap[2][i] == cinfo->colormap[2][j]) {
        std::abort();  // a colour may stand in the map once only
      }
    }
  }
}

void run(j_decompress_ptr cinfo, std::FILE* map) {
  const std::string& jpeg = small_jpeg();
  jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(cinfo, TRUE);
  read_colour_map_file(cinfo, map);
  check_map(cinfo);
  cinfo->quantize_colors = TRUE;
  jpeg_start_decompress(cinfo);
  JSAMPLE row[kSide];
  JSAMPROW rows[1] = {row};
  while (cinfo->output_scanline < cinfo->output_height) jpeg_read_scanlines(cinfo, rows, 1);
  jpeg_finish_decompress(cinfo);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that the sanitizer sees any read past the end.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* map = fmemopen(bytes.data(), bytes.size(), "rb");
  if (map == nullptr) std::abort();
  EscapingErrors errors;
  jpeg_decompress_struct cinfo;
  cinfo.err = escaping_errors(&errors);
  leave_out_library_lines(&errors);
  jpeg_create_decompress(&cinfo);
  install_addon_messages(&errors.pub);
  if (setjmp(errors.escape) == 0) run(&cinfo, map);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(map);
  return 0;
}
