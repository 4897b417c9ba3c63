// Fuzz target for the PPM/PGM reader: the header, every row step and the rows the
// library reads from row_buffer, compressed into memory.
#include "fuzz/reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr ReaderTarget kTarget{
      open_ppm_source, /*preloads=*/false, /*refuses_empty=*/true};
  return fuzz_reader(kTarget, data, size);
}
