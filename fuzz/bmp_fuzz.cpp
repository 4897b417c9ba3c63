// Fuzz target for the BMP reader: the headers in every length, the masks, the colour
// map and an embedded profile, the preload into the virtual array (kept small in
// memory, so large claims go to temporary files) or the run-length decoding into it,
// every row step and the rows the library reads from row_buffer, compressed into
// memory. A profile the reader hands on must be all there.
#include <cstdlib>

#include "fuzz/reader_harness.h"

namespace {

// 255 APP2 markers of 65519 bytes: the most a JPEG file can carry.
constexpr unsigned kMaxProfileBytes = 255 * 65519;

void (*start_bmp)(j_compress_ptr cinfo, ImageSource* source);

// The reader's start, then a read of every profile byte for the sanitizer to check.
void start_and_check_profile(j_compress_ptr cinfo, ImageSource* source) {
  (*start_bmp)(cinfo, source);
  if ((source->icc_profile == nullptr) != (source->icc_length == 0)) std::abort();
  if (source->icc_length > kMaxProfileBytes) std::abort();
  unsigned sum = 0;
  for (unsigned i = 0; i < source->icc_length; ++i) sum += source->icc_profile[i];
  volatile unsigned keep = sum;
  (void)keep;
}

ImageSource* open_checked_bmp_source(j_compress_ptr cinfo) {
  ImageSource* source = open_bmp_source(cinfo);
  start_bmp = source->start;
  source->start = start_and_check_profile;
  return source;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr ReaderTarget kTarget{
      open_checked_bmp_source, /*preloads=*/true, /*refuses_empty=*/true};
  return fuzz_reader(kTarget, data, size);
}
