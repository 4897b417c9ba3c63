// Fuzz target for the Targa reader: the header, the identification field, the colour
// map, plain and run-length pixels, the preload into the virtual array (kept small in
// memory, so large claims go to temporary files), every row step and the rows the
// library reads from row_buffer, compressed into memory.
#include "fuzz/reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr ReaderTarget kTarget{
      open_targa_source, /*preloads=*/true, /*refuses_empty=*/false};
  return fuzz_reader(kTarget, data, size);
}
