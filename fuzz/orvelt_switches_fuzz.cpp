// orvelt's command line, one line of the input per argument, through its one
// cycle: the parses, the output name with its folder test and same-name refusal, and
// the transform of a small JPEG file.
#include <cstdint>

#include "fuzz/transformer_files.h"
#include "transformer/earlier/orvelt_switches.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_program_cycles(transformer::kOrveltProgram, "orvelt", data, size, transformer_files());
  return 0;
}
