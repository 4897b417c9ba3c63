// orvane's command line, one line of the input per argument, through its one
// cycle: the parses, the count of file names after the switches, the same-file
// refusal, and the transform of a small JPEG file.
#include <cstdint>

#include "fuzz/transformer_files.h"
#include "transformer/earlier/orvane_switches.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_program_cycles(transformer::kOrvaneProgram, "orvane", data, size, transformer_files());
  return 0;
}
