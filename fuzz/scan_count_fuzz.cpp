// The input is a JPEG file whose scans are counted from its markers, read in pieces
// of every size the first byte chooses, so that markers fall across the reads. The
// count must not depend on the pieces, and never exceed the limit by more than one.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/scan_count.h"

namespace {

struct Pieces {
  const std::vector<std::uint8_t>* data;
  std::size_t piece;  // most bytes one read gives
};

std::size_t read_pieces(void* source, std::uint64_t offset, unsigned char* buffer,
                        std::size_t count) {
  const Pieces& pieces = *static_cast<const Pieces*>(source);
  const std::vector<std::uint8_t>& data = *pieces.data;
  if (offset >= data.size()) return 0;
  std::size_t n = std::min({count, pieces.piece, data.size() - static_cast<std::size_t>(offset)});
  std::memcpy(buffer, data.data() + offset, n);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int limit = data[0] % 8;  // small limits, so that stopping early is exercised
  // An exact-size copy, so that the sanitizer sees any read past the end.
  const std::vector<std::uint8_t> jpeg(data + 1, data + size);
  Pieces whole{&jpeg, SIZE_MAX};
  Pieces small{&jpeg, std::size_t{1} + data[0] % 7};
  int counted = count_scans(read_pieces, &whole, 1 << 20);
  int limited = count_scans(read_pieces, &whole, limit);
  if (count_scans(read_pieces, &small, 1 << 20) != counted) std::abort();
  if (counted < -1 || limited > limit + 1 || limited != std::min(counted, limit + 1)) std::abort();
  return 0;
}
