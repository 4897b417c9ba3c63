// Small generated JPEG files for tests, made through the library's compression API.
#pragma once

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

// Decodes bytes through the library; returns the samples row by row.
struct DecodedImage {
  int width = 0, height = 0, components = 0;
  std::vector<unsigned char> samples;
};
DecodedImage decode_jpeg(const std::string& bytes);
