// spoolex's command line, one line of the input per argument, through every cycle of
// its batch: the parses with the decoding settings and the -map file, the header of a
// small JPEG file, the writer of the chosen format, the output name with its folder
// test, the same-name and later-input refusals, the question, and the decode.
#include <cstdint>
#include <string>
#include <vector>

#include "decompressor/decompress_step.h"
#include "fuzz/program_cycles.h"
#include "tests/support/jpeg_maker.h"

namespace {

// A 16x16 JPEG with a comment and an APP12 marker for the listing.
std::string make_small_jpeg(bool gray) {
  FixtureImage image;
  image.components = gray ? 1 : 3;
  image.quality = 75;
  image.comments = {std::string("Hi\r\n\xFF\\", 6)};
  image.markers = {{JPEG_APP0 + 12, std::string("Ducky\0\1", 7)}};
  return make_jpeg(image);
}

// a.jpg (colour) and g.jpg (gray) are small JPEG files, out/ is a writable folder
// target, and the maps are a good one, a bad one and one of too many colours.
const std::vector<ScratchEntry>& decompressor_files() {
  static const std::vector<ScratchEntry> entries = {
      {"a.jpg", make_small_jpeg(false)},
      {"g.jpg", make_small_jpeg(true)},
      {"out/", ""},
      {"map.ppm", "P3 2 2 255\n# a comment\n0 0 0 255 255 255\n255 0 0 0 0 255\n"},
      {"bad.ppm", "P6 0 0 255 "},
      {"wide.ppm", "P3 2 1 65535 0 0 0 1 1 1\n"},
  };
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_program_cycles(decompressor::kDecompressorProgram, "spoolex", data, size,
                      decompressor_files());
  return 0;
}
