// Fuzz target for the PNG reader: the PNG library's reading of the header, the
// palette, transparency, profile, density and every other chunk before and after the
// image data, the rows of each colour type and depth, the load of an interlaced file
// into the virtual array (kept small in memory, so large claims go to temporary
// files), and the rows the library reads from row_buffer, compressed into memory.
#include "fuzz/reader_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr ReaderTarget kTarget{
      open_png_source, /*preloads=*/true, /*refuses_empty=*/false};
  return fuzz_reader(kTarget, data, size);
}
