// Huffman code lengths from symbol counts, as an optimised table gives them: at most
// 16 bits, and no code of all ones.
#pragma once

#include <array>

namespace trellis {

constexpr int kSymbols = 256;
constexpr int kLongestCode = 16;

using SymbolCounts = std::array<long, kSymbols>;
using CodeLengths = std::array<unsigned char, kSymbols>;

// The length of each symbol's code in a Huffman code built for counts; 0 for a symbol
// that was never counted.
CodeLengths huffman_code_lengths(const SymbolCounts& counts);

}  // namespace trellis
