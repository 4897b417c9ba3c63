// The floor for every decode job: the library decodes a JPEG file with its default
// settings and each row goes to a PPM/PGM file with one write. With -colors N the
// library also quantizes to N colours (its defaults: two passes, Floyd-Steinberg) and
// the colour indexes are written as a PGM: the floor for GIF output, less the coding.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/jpeg.h"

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

void decode(std::FILE* in, std::FILE* out, int colors) {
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
  std::fprintf(out, "%s\n%u %u\n255\n", gray ? "P5" : "P6", cinfo.output_width,
               cinfo.output_height);
  std::size_t row_bytes = static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components;
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                              JPOOL_IMAGE, static_cast<JDIMENSION>(row_bytes), 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    jpeg_read_scanlines(&cinfo, row, 1);
    std::fwrite(row[0], 1, row_bytes, out);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, &options)) {
    std::fprintf(stderr, "usage: floor_decode [-colors N] input.jpg output.ppm\n");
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
  decode(in, out, options.colors);
  std::fclose(in);
  if (std::fclose(out) != 0) {
    std::perror(options.output);
    return 1;
  }
  return 0;
}
