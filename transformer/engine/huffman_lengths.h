// Optimal Huffman codes for one table's symbol counts, limited to 16 bits as the
// JPEG format builds them: the code lengths the encoder will choose for a scan, so
// that a scan's size can be known before it is written.
#pragma once

#include <array>
#include <cstdint>

// A count for each of the 256 symbols of one table.
using SymbolCounts = std::array<std::uint64_t, 256>;

struct HuffmanCode {
  std::array<std::uint8_t, 256> length;  // bits of each symbol's code; 0: not in the table
  std::array<std::uint16_t, 256> code;   // the code itself, in its low length bits
  int symbols;                           // how many symbols the table lists
};

// The code the format's procedure builds for counts: code lengths by repeated
// merging of the two rarest entries, with one code point reserved so that no code
// is all 1-bits, lengths beyond 16 moved up, and codes handed out in order of
// length, then symbol. Symbols of count 0 get no code.
HuffmanCode optimal_huffman_code(const SymbolCounts& counts);

// Bytes of a DHT marker that holds one such table.
constexpr long huffman_table_marker_bytes(const HuffmanCode& code) {
  return 2 + 2 + 1 + 16 + code.symbols;
}

// The sum of count times code length over every symbol.
std::uint64_t coded_bits(const SymbolCounts& counts, const HuffmanCode& code);
