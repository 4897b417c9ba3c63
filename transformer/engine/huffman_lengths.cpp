#include "transformer/engine/huffman_lengths.h"

#include <queue>
#include <utility>
#include <vector>

namespace {

constexpr int kReserved = 256;      // the extra entry that keeps the all-1 code free
constexpr int kEntries = 257;
constexpr int kLongestBuilt = 32;   // merging can make codes this long before the limit
constexpr int kLongestCode = 16;

// How many codes of each length the merging gives.
std::array<int, kLongestBuilt + 1> built_lengths(const SymbolCounts& counts,
                                                 std::array<int, kEntries>* size) {
  // The rarest entry first; of equal counts, the highest.
  using Entry = std::pair<std::uint64_t, int>;
  auto later = [](const Entry& a, const Entry& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  };
  std::priority_queue<Entry, std::vector<Entry>, decltype(later)> rarest(later);
  for (int i = 0; i < 256; ++i)
    if (counts[i] != 0) rarest.push({counts[i], i});
  rarest.push({1, kReserved});
  std::array<int, kEntries> next;  // the chain of entries merged into each one
  next.fill(-1);
  size->fill(0);
  while (rarest.size() > 1) {
    Entry first = rarest.top();
    rarest.pop();
    Entry second = rarest.top();
    rarest.pop();
    rarest.push({first.first + second.first, first.second});
    for (int i = first.second;; i = next[i]) {
      ++(*size)[i];
      if (next[i] < 0) {
        next[i] = second.second;
        break;
      }
    }
    for (int i = second.second; i >= 0; i = next[i]) ++(*size)[i];
  }
  std::array<int, kLongestBuilt + 1> bits{};
  for (int i = 0; i < kEntries; ++i)
    if ((*size)[i] > 0) ++bits[(*size)[i]];
  return bits;
}

// Moves codes longer than 16 bits up, two at a time, and takes the reserved code
// point off the longest length that is left.
void limit_lengths(std::array<int, kLongestBuilt + 1>* bits) {
  std::array<int, kLongestBuilt + 1>& b = *bits;
  for (int i = kLongestBuilt; i > kLongestCode; --i) {
    while (b[i] > 0) {
      int j = i - 2;
      while (b[j] == 0) --j;
      b[i] -= 2;
      b[i - 1] += 1;
      b[j + 1] += 2;
      b[j] -= 1;
    }
  }
  int i = kLongestCode;
  while (b[i] == 0) --i;
  b[i] -= 1;
}

}  // namespace

HuffmanCode optimal_huffman_code(const SymbolCounts& counts) {
  std::array<int, kEntries> size;
  std::array<int, kLongestBuilt + 1> bits = built_lengths(counts, &size);
  limit_lengths(&bits);
  HuffmanCode result{};
  int length = 1, left_at_length = bits[1];
  unsigned code = 0;
  for (int built = 1; built <= kLongestBuilt; ++built) {
    for (int symbol = 0; symbol < 256; ++symbol) {
      if (size[symbol] != built) continue;
      while (left_at_length == 0) {
        ++length;
        code <<= 1;
        left_at_length = bits[length];
      }
      result.length[symbol] = static_cast<std::uint8_t>(length);
      result.code[symbol] = static_cast<std::uint16_t>(code++);
      --left_at_length;
      ++result.symbols;
    }
  }
  return result;
}

std::uint64_t coded_bits(const SymbolCounts& counts, const HuffmanCode& code) {
  std::uint64_t total = 0;
  for (int i = 0; i < 256; ++i) total += counts[i] * code.length[i];
  return total;
}
