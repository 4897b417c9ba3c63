// pressel's (and presselk's) command line, one line of the input per argument,
// through every cycle of its batch: the parses with quality, tables, slots, sampling,
// progression and the scan script, the reader of a small image, the output name with
// its folder test, the same-name and later-input refusals, the question, and the
// compression under those settings.
#include <cstdint>
#include <string>
#include <vector>

#include "compressor/compress_step.h"
#include "fuzz/program_cycles.h"

namespace {

// a.ppm and g.pgm are small images, out/ is a writable folder target, and each
// switch file comes good and bad.
const std::vector<ScratchEntry>& compressor_files() {
  static const std::vector<ScratchEntry> entries = {
      {"a.ppm", "P3 4 3 255\n0 0 0 255 255 255 255 0 0 0 255 0\n0 0 255 9 9 9 80 80 80 1 2 3\n"
                "7 7 7 200 100 50 50 100 200 255 255 0\n"},
      {"g.pgm", std::string("P5 3 2 255\n", 11) + std::string("\x00\x40\x80\xc0\xff\x10", 6)},
      {"out/", ""},
      {"tables.txt", "16 11 10 16 24 40 51 61 12 12 14 19 26 58 60 55\n"
                     "14 13 16 24 40 57 69 56 14 17 22 29 51 87 80 62\n"
                     "18 22 37 56 68 109 103 77 24 35 55 64 81 104 113 92\n"
                     "49 64 78 87 103 121 120 101 72 92 95 98 112 100 103 99\n"},
      {"bad_tables.txt", "1 2 3 x\n"},
      {"scans.txt",
       "0 1 2: 0 0 0 1;\n0: 1 63 0 0;\n1: 1 63 0 0;\n2: 1 63 0 0;\n0 1 2: 0 0 1 0;\n"},
      {"bad_scans.txt", "0 1 2: 0 0 0 0\n9: 1 x;\n"},
  };
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_program_cycles(compressor::kCompressorProgram, "pressel", data, size, compressor_files());
  return 0;
}
