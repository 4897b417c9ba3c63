// The zig-zag order of a block's coefficients, and the magnitude categories the
// entropy coder sorts values into.
#pragma once

#include "compressor/trellis/block_geometry.h"

namespace trellis {

// kNatural[i]: the natural (row by row) index of the i-th coefficient in zig-zag order.
constexpr int kNatural[kBlockSamples] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The number of bits of magnitude: 0 for 0, 1 for 1, 2 for 2..3, ...
inline int magnitude_category(unsigned magnitude) {
  return magnitude == 0 ? 0 : 32 - __builtin_clz(magnitude);
}

// value / 2^shift rounded down, as the DC point transform shifts.
inline int shift_down(int value, int shift) {
  return value >= 0 ? value >> shift : -((-value + (1 << shift) - 1) >> shift);
}

inline unsigned magnitude_of(int value) {
  return static_cast<unsigned>(value < 0 ? -value : value);
}

}  // namespace trellis
