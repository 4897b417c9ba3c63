// Small generated JPEG files for tests, made through the library's compression API.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "frontend/jpeg.h"

struct FixtureImage {
  int width = 16;
  int height = 16;
  int components = 3;                 // 1 (grayscale) or 3
  J_COLOR_SPACE jpeg_space = JCS_YCbCr;
  int h_samp = 2, v_samp = 2;         // factors of component 0; the others 1x1
  int quality = 90;
  bool progressive = false;
  std::vector<std::string> comments;  // COM markers written after the header
  std::vector<std::pair<int, std::string>> app_markers;  // (code, data)
};

// Deterministic photo-like pixels (smooth gradients with some detail).
std::vector<unsigned char> fixture_pixels(int width, int height, int components);

// A JPEG file of fixture_pixels with the given settings.
std::string make_jpeg(const FixtureImage& image);

// Pixels as the library delivers them: colour samples R, G, B, gray values, or
// colour indexes into colormap when colours are quantized.
struct DecodedImage {
  int width = 0, height = 0, components = 0;  // components: per delivered pixel
  bool quantized = false;
  int map_components = 0;                      // 3 for a colour map, 1 for a gray one
  std::vector<std::vector<unsigned char>> colormap;  // [component][entry]
  std::vector<unsigned char> samples;

  const unsigned char* row(int y) const {
    return samples.data() + static_cast<std::size_t>(y) * width * components;
  }
  int colours() const { return colormap.empty() ? 0 : static_cast<int>(colormap[0].size()); }
};

// Decoding parameters set over the header's defaults before decompression starts.
using DecodeSettings = std::function<void(jpeg_decompress_struct& cinfo)>;

// Decodes bytes through the library under settings; returns the rows as delivered.
DecodedImage decode_jpeg(const std::string& bytes, const DecodeSettings& settings = {});
