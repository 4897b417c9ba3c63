// The floor for every decode job: the library decodes a JPEG file with its default
// settings and each row goes to a PPM/PGM file with one write. With -colors N the
// library also quantizes to N colours (its defaults: two passes, Floyd-Steinberg) and
// the colour indexes are written as a PGM: the floor for GIF output, less the coding.
// An output name ending in ".png" gets each row encoded by the PNG library instead,
// 8-bit RGB or gray at the compression spoolex asks for (zlib level 3, the Paeth
// filter on every row): the floor for PNG output.
#include <spng.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codec/jpeg.h"

namespace {

struct Options {
  const char* input = nullptr;
  const char* output = nullptr;
  int colors = 0;
};

bool parse_options(int argc, char** argv, Options* options) {
  int next = 1;
  if (argc == 5 && std::strcmp(argv[1], "-colors") == 0) {
    options->colors = std::atoi(argv[2]);
    next = 3;
  }
  if (argc - next != 2) return false;
  options->input = argv[next];
  options->output = argv[next + 1];
  return options->colors >= 0;
}

bool names_png(const char* path) {
  std::string name = path;
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0;
}

// The header chunks of an 8-bit RGB or gray PNG file; rows follow with spng_encode_row.
spng_ctx* start_png(std::FILE* out, const jpeg_decompress_struct& cinfo) {
  spng_ctx* png = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_png_file(png, out);
  spng_ihdr ihdr{cinfo.output_width, cinfo.output_height, 8,
                 static_cast<std::uint8_t>(cinfo.output_components == 1 ? SPNG_COLOR_TYPE_GRAYSCALE
                                                                        : SPNG_COLOR_TYPE_TRUECOLOR),
                 0, 0, 0};
  spng_set_ihdr(png, &ihdr);
  spng_set_option(png, SPNG_IMG_COMPRESSION_LEVEL, 3);
  spng_set_option(png, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_PAETH);
  if (spng_encode_image(png, nullptr, 0, SPNG_FMT_PNG,
                        SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) != 0) {
    std::fprintf(stderr, "floor_decode: the PNG library refused the image\n");
    std::exit(1);
  }
  return png;
}

void decode(std::FILE* in, std::FILE* out, int colors, bool png_output) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, in);
  jpeg_read_header(&cinfo, TRUE);
  if (colors > 0) {
    cinfo.quantize_colors = TRUE;
    cinfo.desired_number_of_colors = colors;
  }
  jpeg_start_decompress(&cinfo);
  bool gray = cinfo.output_components == 1;
  spng_ctx* png = png_output ? start_png(out, cinfo) : nullptr;
  if (!png_output)
    std::fprintf(out, "%s\n%u %u\n255\n", gray ? "P5" : "P6", cinfo.output_width,
                 cinfo.output_height);
  std::size_t row_bytes = static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components;
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                              JPOOL_IMAGE, static_cast<JDIMENSION>(row_bytes), 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    jpeg_read_scanlines(&cinfo, row, 1);
    if (png == nullptr) {
      std::fwrite(row[0], 1, row_bytes, out);
    } else if (int status = spng_encode_row(png, row[0], row_bytes); status != 0 && status != SPNG_EOI) {
      std::fprintf(stderr, "floor_decode: %s\n", spng_strerror(status));
      std::exit(1);
    }
  }
  if (png != nullptr) spng_ctx_free(png);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, &options)) {
    std::fprintf(stderr, "usage: floor_decode [-colors N] input.jpg output.ppm|output.png\n");
    return 1;
  }
  std::FILE* in = std::fopen(options.input, "rb");
  if (in == nullptr) {
    std::perror(options.input);
    return 1;
  }
  std::FILE* out = std::fopen(options.output, "wb");
  if (out == nullptr) {
    std::perror(options.output);
    return 1;
  }
  decode(in, out, options.colors, options.colors == 0 && names_png(options.output));
  std::fclose(in);
  if (std::fclose(out) != 0) {
    std::perror(options.output);
    return 1;
  }
  return 0;
}
