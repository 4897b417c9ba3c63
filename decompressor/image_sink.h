// The record through which the decompressor's driver hands decoded rows to an
// image writer.
#pragma once

#include <cstdio>
#include "codec/jpeg.h"

struct ImageSink {
  // After jpeg_start_decompress: checks the colour space, writes the header.
  void (*start)(j_decompress_ptr cinfo, ImageSink* sink);
  // Consumes the rows the last jpeg_read_scanlines left in row_buffer.
  void (*put_rows)(j_decompress_ptr cinfo, ImageSink* sink, JDIMENSION rows_supplied);
  // After the last row: writes the rest, flushes and checks for a write error.
  void (*finish)(j_decompress_ptr cinfo, ImageSink* sink);
  std::FILE* file;
  JSAMPARRAY row_buffer;
  JDIMENSION row_buffer_height;
};

// Flushes what the writer put out and turns a stream error into the library's write
// error: the last step of every writer's finish.
inline void flush_sink_file(j_decompress_ptr cinfo, ImageSink* sink) {
  std::fflush(sink->file);
  if (std::ferror(sink->file)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Each writer runs after jpeg_read_header and the switches, before
// jpeg_start_decompress, and allocates everything from JPOOL_IMAGE.
ImageSink* create_bmp_sink(j_decompress_ptr cinfo, bool os2_style);
ImageSink* create_gif_sink(j_decompress_ptr cinfo);
ImageSink* create_png_sink(j_decompress_ptr cinfo);
ImageSink* create_pnm_sink(j_decompress_ptr cinfo);
ImageSink* create_targa_sink(j_decompress_ptr cinfo);
