// Small generated JPEG files for the tests, the fuzz seeds and the fuzz harnesses,
// made through the library's compression API. Header only, and it needs nothing but
// the library, so that every build can include it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "codec/jpeg.h"

struct FixtureImage {
  int width = 16;
  int height = 16;
  int components = 3;                 // samples per pixel: 1 (gray), 3 (RGB) or 4 (CMYK)
  J_COLOR_SPACE jpeg_space = JCS_UNKNOWN;  // JCS_UNKNOWN: the library's default for them
  int h_samp = 2, v_samp = 2;         // factors of component 0
  int others_h_samp = 1, others_v_samp = 1;  // factors of every other component
  int quality = 90;
  bool progressive = false;
  bool arithmetic = false;
  unsigned restart_blocks = 0;        // restart interval in MCUs; 0: none
  std::vector<std::string> comments;  // COM markers written after the header
  std::vector<std::pair<int, std::string>> markers;  // (code, data), after the comments
  std::vector<unsigned char> pixels;  // row by row, components each; empty: fixture_pixels
  std::function<void(j_compress_ptr)> after_header;  // writes markers before all the others
};

// Deterministic photo-like pixels (smooth gradients with some detail).
inline std::vector<unsigned char> fixture_pixels(int width, int height, int components) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * components);
  std::size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        int value = (x * (3 + c) + y * (5 - c) + ((x * y) % 7) * 9 + c * 40) & 0xFF;
        pixels[i++] = static_cast<unsigned char>(value);
      }
    }
  }
  return pixels;
}

// fixture_pixels with grain of up to grain levels from seed, so that every band and
// bit plane of a scan holds coefficients.
inline std::vector<unsigned char> grainy_pixels(int width, int height, int components,
                                                unsigned seed, int grain) {
  std::vector<unsigned char> pixels = fixture_pixels(width, height, components);
  for (unsigned char& p : pixels) {
    seed = seed * 1103515245u + 12345u;
    p = static_cast<unsigned char>(
        std::min(255, p / 2 + static_cast<int>((seed >> 16) % static_cast<unsigned>(grain))));
  }
  return pixels;
}

// The library's memory destination; the buffer it allocates is freed with this.
struct MemoryDestination {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;

  MemoryDestination() = default;
  MemoryDestination(const MemoryDestination&) = delete;
  MemoryDestination& operator=(const MemoryDestination&) = delete;
  ~MemoryDestination() { std::free(buffer); }

  std::string bytes() const { return std::string(reinterpret_cast<char*>(buffer), size); }
};

// A JPEG file of image's pixels with its settings. A library error ends the process
// with the library's message.
inline std::string make_jpeg(const FixtureImage& image) {
  const std::size_t stride = static_cast<std::size_t>(image.width) * image.components;
  std::vector<unsigned char> pixels = image.pixels;
  if (pixels.empty()) pixels = fixture_pixels(image.width, image.height, image.components);
  if (pixels.size() != stride * image.height) throw std::invalid_argument("fixture pixels");
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  MemoryDestination output;
  jpeg_mem_dest(&cinfo, &output.buffer, &output.size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = image.components;
  cinfo.in_color_space = image.components == 1   ? JCS_GRAYSCALE
                         : image.components == 4 ? JCS_CMYK
                                                 : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  if (image.jpeg_space != JCS_UNKNOWN) jpeg_set_colorspace(&cinfo, image.jpeg_space);
  for (int ci = 0; ci < cinfo.num_components; ++ci) {
    cinfo.comp_info[ci].h_samp_factor = ci == 0 ? image.h_samp : image.others_h_samp;
    cinfo.comp_info[ci].v_samp_factor = ci == 0 ? image.v_samp : image.others_v_samp;
  }
  jpeg_set_quality(&cinfo, image.quality, TRUE);
  if (image.progressive) jpeg_simple_progression(&cinfo);
  cinfo.restart_interval = image.restart_blocks;
  cinfo.arith_code = image.arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  if (image.after_header) image.after_header(&cinfo);
  for (const std::string& text : image.comments) {
    jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(text.data()),
                      static_cast<unsigned>(text.size()));
  }
  for (const auto& marker : image.markers) {
    jpeg_write_marker(&cinfo, marker.first, reinterpret_cast<const JOCTET*>(marker.second.data()),
                      static_cast<unsigned>(marker.second.size()));
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = pixels.data() + cinfo.next_scanline * stride;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return output.bytes();
}
