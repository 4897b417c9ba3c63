#include "compressor/trellis/code_lengths.h"

#include <algorithm>
#include <numeric>

namespace trellis {

namespace {

// One more symbol than the alphabet: the reserved code point takes the longest code,
// so that no real code is all ones.
constexpr int kWithReserved = kSymbols + 1;

// Depths of a Huffman tree over the counted symbols (the reserved one counts 1),
// merging the two least frequent subtrees until one is left.
std::array<int, kWithReserved> tree_depths(const SymbolCounts& counts) {
  std::array<long, kWithReserved> weight{};
  std::array<int, kWithReserved> parent{};
  std::array<int, kWithReserved> depth{};
  parent.fill(-1);
  std::copy(counts.begin(), counts.end(), weight.begin());
  weight[kSymbols] = 1;
  // Each symbol chains to the next of its subtree; merging links the chains.
  std::array<int, kWithReserved> next{};
  next.fill(-1);
  for (;;) {
    int least = -1, second = -1;
    for (int s = 0; s < kWithReserved; ++s) {
      if (weight[s] <= 0 || parent[s] != -1) continue;
      if (least < 0 || weight[s] < weight[least]) {
        second = least;
        least = s;
      } else if (second < 0 || weight[s] < weight[second]) {
        second = s;
      }
    }
    if (second < 0) break;
    weight[second] += weight[least];
    parent[least] = second;  // least's subtree hangs under second's root
    for (int s = second;; s = next[s]) {
      ++depth[s];
      if (next[s] < 0) {
        next[s] = least;
        break;
      }
    }
    for (int s = least; s >= 0; s = next[s]) ++depth[s];
  }
  return depth;
}

// Moves codes longer than kLongestCode up: a pair at the longest length gives one
// code to that length minus one and the pair's prefix to a shorter code.
void limit_lengths(std::array<int, 33>& per_length) {
  for (int length = 32; length > kLongestCode; --length) {
    while (per_length[length] > 0) {
      int shorter = length - 2;
      while (per_length[shorter] == 0) --shorter;
      per_length[length] -= 2;
      per_length[length - 1] += 1;
      per_length[shorter + 1] += 2;
      per_length[shorter] -= 1;
    }
  }
}

}  // namespace

CodeLengths huffman_code_lengths(const SymbolCounts& counts) {
  std::array<int, kWithReserved> depth = tree_depths(counts);
  std::array<int, 33> per_length{};
  for (int s = 0; s < kWithReserved; ++s) {
    bool present = s == kSymbols || counts[s] > 0;
    if (present) per_length[std::min(depth[s], 32)]++;
  }
  limit_lengths(per_length);
  // The reserved point takes one of the longest codes; the rest go out shortest first
  // to the most frequent symbols.
  for (int length = 32; length > 0; --length) {
    if (per_length[length] > 0) {
      per_length[length]--;
      break;
    }
  }
  std::array<int, kSymbols> order{};
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts[a] > counts[b]; });
  CodeLengths lengths{};
  int length = 1;
  for (int s : order) {
    if (counts[s] <= 0) break;
    while (per_length[length] == 0) ++length;
    per_length[length]--;
    lengths[s] = static_cast<unsigned char>(length);
  }
  return lengths;
}

}  // namespace trellis
