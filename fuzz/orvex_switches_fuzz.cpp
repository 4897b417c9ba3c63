// orvex's command line, one line of the input per argument, through every cycle of its
// batch: the parses, the output name with its folder test, the same-name and
// later-input refusals, the question, and the transform of small JPEG files with the
// markers, progressive mode and scan script the switches ask for.
#include <cstdint>

#include "fuzz/transformer_files.h"
#include "transformer/orvex_switches.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_program_cycles(transformer::kOrvexProgram, "orvex", data, size, transformer_files());
  return 0;
}
