// Generated JPEG files for tests (jpeg_maker.h) and their reference decode through
// the library.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "codec/jpeg.h"
#include "tests/support/jpeg_maker.h"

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
