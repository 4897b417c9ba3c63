// The record through which an image reader hands rows to the compressor's driver.
#pragma once

#include <cstdint>
#include <cstdio>
#include "codec/jpeg.h"

struct ImageSource {
  // Reads and checks the header, sets the image parameters on cinfo, prepares row_buffer.
  void (*start)(j_compress_ptr cinfo, ImageSource* source);
  // Fills row_buffer with the next rows, top row first; returns how many.
  JDIMENSION (*get_rows)(j_compress_ptr cinfo, ImageSource* source);
  void (*finish)(j_compress_ptr cinfo, ImageSource* source);
  std::FILE* file;
  JSAMPARRAY row_buffer;
  JDIMENSION row_buffer_height;
  const JOCTET* icc_profile;  // colour profile for the output's APP2 markers, or nullptr
  unsigned int icc_length;
  // Most pixels of an image whose data cannot bound its size (PNG: a few bytes of
  // compressed data can stand for gigapixels); 0: no limit. The driver sets it.
  std::uint64_t pixel_limit;
};

// Each reader allocates its record from JPOOL_IMAGE; the driver stores file.
ImageSource* open_bmp_source(j_compress_ptr cinfo);
ImageSource* open_png_source(j_compress_ptr cinfo);
ImageSource* open_ppm_source(j_compress_ptr cinfo);
ImageSource* open_targa_source(j_compress_ptr cinfo);
