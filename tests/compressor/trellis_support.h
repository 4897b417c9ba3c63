// What the -trellis tests share: a photo-like picture (soft shading, fine texture, a
// hard edge) and the decoded pixels' distance from it.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/compressor/compressor_test_support.h"
#include "tests/support/jpeg_fixtures.h"

namespace compressor_test {

// The same arguments give the same samples, interleaved by component, which lets mean_error
// rebuild the picture instead of being handed it.
inline std::vector<unsigned> photo_samples(int width, int height, int components) {
  std::vector<unsigned> samples;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A disc around the centre with a quarter of the diagonal as radius: at 64x48 the diagonal
      // is 80 and the radius 20.
      bool inside = (x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2) <
                    (width * width + height * height) / 16;
      for (int c = 0; c < components; ++c) {
        double shade = 60 + 100.0 * x / (width + 1) + 40.0 * y / (height + 1) + 30 * c;
        double texture = 14 * std::sin(x * 0.9 + c) * std::cos(y * 0.7);
        double v = (inside ? 230 - 50 * c : shade) + texture;
        // The third component's shade can near 260 before the texture adds up to 14, so without
        // the clamp it would not fit a byte.
        samples.push_back(static_cast<unsigned>(std::lround(std::fmin(255, std::fmax(0, v)))));
      }
    }
  }
  return samples;
}

inline std::string photo_ppm(int width, int height) {
  return make_pnm('6', width, height, 255, photo_samples(width, height, 3));
}

inline std::string photo_pgm(int width, int height) {
  return make_pnm('5', width, height, 255, photo_samples(width, height, 1));
}

// The mean absolute difference between decoded samples and the picture's (gray
// decodes against the picture's luma).
inline double mean_error(const DecodedImage& image, int width, int height, int in_components) {
  std::vector<unsigned> source = photo_samples(width, height, in_components);
  double total = 0;
  std::size_t count = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned* in = &source[(static_cast<std::size_t>(y) * width + x) * in_components];
      const unsigned char* out = image.row(y) + x * image.components;
      if (image.components == 1 && in_components == 3) {
        // These are the weights of JPEG's own RGB to luma conversion.
        total += std::fabs(out[0] - (0.299 * in[0] + 0.587 * in[1] + 0.114 * in[2]));
        ++count;
        continue;
      }
      // Here c indexes both sides, so the decode must have as many components as the picture.
      for (int c = 0; c < image.components; ++c, ++count)
        total += std::abs(out[c] - static_cast<int>(in[c]));
    }
  }
  // The mean is per compared sample, not per pixel, and needs a picture of at least one pixel.
  return total / count;
}

}  // namespace compressor_test
