// Fuzz target for the BMP reader: the headers, the colour map, the preload into the
// virtual array (kept small in memory, so large claims go to temporary files), both
// row steps and the rows the library reads from row_buffer, compressed into memory.
#include "fuzz/reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr ReaderTarget kTarget{
      open_bmp_source, /*preloads=*/true, /*refuses_empty=*/true};
  return fuzz_reader(kTarget, data, size);
}
