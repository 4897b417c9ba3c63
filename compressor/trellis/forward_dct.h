// The quantiser's own transform: the orthonormal two-dimensional DCT of an 8x8 block,
// in floating point.
#pragma once

#include <cstddef>

#include "codec/jpeg.h"

namespace trellis {

// The library's coefficient scale: its forward transforms give 8 times the
// orthonormal coefficient, and its quantisers divide by 8 times the table entry.
constexpr int kCoefficientScale = 8;

// The coefficients of the 8x8 samples (0..255) at samples, rows stride apart, times
// kCoefficientScale and rounded, in natural order (row by row of frequencies).
void forward_dct(const float* samples, std::size_t stride, JCOEF* out);

}  // namespace trellis
