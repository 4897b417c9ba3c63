/*
 * Applies the DCT as two one-dimensional passes over one cosine table built at start-up: rows into
 * a float buffer, then columns, with rounding only at the very end.
 */
#include "compressor/trellis/forward_dct.h"

#include <array>
#include <cmath>

#include "compressor/trellis/block_geometry.h"

namespace trellis {

namespace {

constexpr float kLevelShift = 128.0f;

using Basis = std::array<std::array<float, kBlockSide>, kBlockSide>;

// basis[u][x]: the weight of sample x in frequency u, the scale folded in.
Basis make_basis() {
  const double pi = std::acos(-1.0);
  // Every coefficient is weighted by the basis twice, once per pass, so each pass carries the
  // square root of 8.
  const double scale = std::sqrt(static_cast<double>(kCoefficientScale));
  Basis basis{};
  for (int u = 0; u < kBlockSide; ++u) {
    double norm = u == 0 ? std::sqrt(1.0 / kBlockSide) : std::sqrt(2.0 / kBlockSide);
    for (int x = 0; x < kBlockSide; ++x)
      basis[u][x] = static_cast<float>(scale * norm * std::cos((2 * x + 1) * u * pi / 16));
  }
  return basis;
}

const Basis kBasis = make_basis();

}  // namespace

void forward_dct(const float* samples, std::size_t stride, JCOEF* out) {
  float rows[kBlockSide][kBlockSide];  // [y][u]: each row transformed
  for (int y = 0; y < kBlockSide; ++y) {
    const float* in = samples + y * stride;
    float shifted[kBlockSide];
    for (int x = 0; x < kBlockSide; ++x) shifted[x] = in[x] - kLevelShift;
    for (int u = 0; u < kBlockSide; ++u) {
      float sum = 0;
      for (int x = 0; x < kBlockSide; ++x) sum += kBasis[u][x] * shifted[x];
      rows[y][u] = sum;
    }
  }
  for (int v = 0; v < kBlockSide; ++v) {
    for (int u = 0; u < kBlockSide; ++u) {
      float sum = 0;
      for (int y = 0; y < kBlockSide; ++y) sum += kBasis[v][y] * rows[y][u];
      // At DC the weights are all 1, so a flat block of 255 gives 64 x 127 = 8128 and one of 0
      // gives -8192; no coefficient of samples in 0..255 exceeds 8192 in magnitude, which JCOEF
      // holds.
      out[v * kBlockSide + u] = static_cast<JCOEF>(std::lround(sum));
    }
  }
}

}  // namespace trellis
