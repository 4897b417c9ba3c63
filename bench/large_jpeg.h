// The large JPEG file the memory and speed measurements work on: 48 megapixels
// (8000x6000), 4:2:0 at quality 90, gradients with rings and fine texture, made
// one row at a time so that making it needs no memory to speak of.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/jpeg.h"

constexpr int kLargeWidth = 8000, kLargeHeight = 6000;

inline void make_large_jpeg(const std::string& path) {
  std::fprintf(stderr, "making %dx%d 4:2:0 JPEG %s\n", kLargeWidth, kLargeHeight, path.c_str());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = kLargeWidth;
  cinfo.image_height = kLargeHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(kLargeWidth * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < kLargeWidth; ++x) {
      long dx = x - kLargeWidth / 3, dy = y - kLargeHeight / 2;
      int rings = static_cast<int>((dx * dx + dy * dy) / 4099);
      for (int c = 0; c < 3; ++c)
        row[3 * x + c] = static_cast<JSAMPLE>((x / (5 + c) + y / (7 - c) + rings * 3 +
                                               ((x * 7 + y * 13) % 11) * (c + 1)) & 0xFF);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(file);
}
