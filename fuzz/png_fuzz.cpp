// Fuzz target for the PNG reader: the PNG library's reading of the header, the
// palette, transparency, profile, density and every other chunk before and after the
// image data, the rows of each colour type and depth, the load of an interlaced file
// into the virtual array (kept small in memory, so large claims go to temporary
// files), and the rows the library reads from row_buffer, compressed into memory.
//
// The checksum of every whole chunk is mended first: a mutation would otherwise end
// nearly every run at the checksum, long before the chunk's contents are read. The
// refusal of wrong checksums is left to the reader's tests.
#include <vector>

#include "fuzz/reader_harness.h"

namespace {

std::uint32_t crc_of(const std::uint8_t* bytes, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

std::uint32_t be32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
}

// Each chunk after the signature, while its length, type, data and checksum fit.
void mend_checksums(std::vector<std::uint8_t>& png) {
  constexpr std::size_t kSignatureBytes = 8;
  for (std::size_t at = kSignatureBytes; at + 12 <= png.size();) {
    std::size_t length = be32(&png[at]);
    if (length > png.size() - at - 12) return;
    std::uint32_t crc = crc_of(&png[at + 4], 4 + length);
    for (int i = 0; i < 4; ++i)
      png[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr ReaderTarget kTarget{
      open_png_source, /*preloads=*/true, /*refuses_empty=*/false};
  // An exact-size copy, so that the sanitizer sees any read past the end.
  std::vector<std::uint8_t> png(data, data + size);
  mend_checksums(png);
  return fuzz_reader(kTarget, png.data(), png.size());
}
