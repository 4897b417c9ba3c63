// The floor for every compress job: a binary PPM/PGM file (maxval 255) read one row
// per read, or an 8-bit RGB or gray PNG file decoded one row per call by the PNG
// library, compressed with the settings the compressor uses by default: the
// library's defaults, the given quality, optimized Huffman tables.
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/jpeg.h"

namespace {

struct InputHeader {
  int components = 0;
  unsigned width = 0, height = 0;
  spng_ctx* png = nullptr;  // the decoder of a PNG file
};

// Reads the PNG header and starts the row by row decoding, with the library's defaults.
bool read_png_header(std::FILE* in, InputHeader* header) {
  header->png = spng_ctx_new(0);
  spng_ihdr ihdr;
  if (spng_set_png_file(header->png, in) != 0 || spng_get_ihdr(header->png, &ihdr) != 0 ||
      ihdr.bit_depth != 8 || (ihdr.color_type != SPNG_COLOR_TYPE_TRUECOLOR &&
                              ihdr.color_type != SPNG_COLOR_TYPE_GRAYSCALE) ||
      spng_decode_image(header->png, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE) != 0)
    return false;
  header->components = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR ? 3 : 1;
  header->width = ihdr.width;
  header->height = ihdr.height;
  return true;
}

bool read_row(std::FILE* in, const InputHeader& header, std::vector<JSAMPLE>& row) {
  if (header.png == nullptr) return std::fread(row.data(), 1, row.size(), in) == row.size();
  int status = spng_decode_row(header.png, row.data(), row.size());
  return status == 0 || status == SPNG_EOI;
}

// Reads "P6"/"P5", width, height and maxval 255, and the one blank after it; no comments.
bool read_pnm_header(std::FILE* in, InputHeader* header) {
  char kind = 0;
  unsigned maxval = 0;
  if (std::fscanf(in, "P%c %u %u %u", &kind, &header->width, &header->height, &maxval) != 4)
    return false;
  if ((kind != '6' && kind != '5') || maxval != 255 || std::fgetc(in) == EOF) return false;
  header->components = kind == '6' ? 3 : 1;
  return header->width > 0 && header->height > 0;
}

bool compress(std::FILE* in, const InputHeader& header, std::FILE* out, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = header.width;
  cinfo.image_height = header.height;
  cinfo.input_components = header.components;
  cinfo.in_color_space = header.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, FALSE);
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(header.width) * header.components);
  JSAMPROW rows[1] = {row.data()};
  bool complete = true;
  while (cinfo.next_scanline < cinfo.image_height) {
    if (!read_row(in, header, row)) complete = false;
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return complete;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor_compress input.ppm|input.png output.jpg quality\n");
    return 1;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  InputHeader header;
  int first = std::getc(in);
  std::ungetc(first, in);
  if (first == 0x89 ? !read_png_header(in, &header) : !read_pnm_header(in, &header)) {
    std::fprintf(stderr,
                 "floor_compress: %s is no binary PPM/PGM with maxval 255 nor an 8-bit RGB or "
                 "gray PNG file\n",
                 argv[1]);
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  bool complete = compress(in, header, out, std::atoi(argv[3]));
  std::fclose(in);
  if (std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  if (!complete) {
    std::fprintf(stderr, "floor_compress: %s is truncated\n", argv[1]);
    return 1;
  }
  return 0;
}
