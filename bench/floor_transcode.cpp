// The floor for the transformer's jobs: the library reads a JPEG file's quantized
// coefficients and writes them again with optimized Huffman tables, moving no block.
// A rotation needs these same passes plus the block moves, so this bounds it from below.
#include <cstdio>

#include "codec/jpeg.h"

namespace {

void transcode(std::FILE* in, std::FILE* out) {
  jpeg_decompress_struct source;
  jpeg_compress_struct destination;
  jpeg_error_mgr source_err, destination_err;
  source.err = jpeg_std_error(&source_err);
  destination.err = jpeg_std_error(&destination_err);
  jpeg_create_decompress(&source);
  jpeg_create_compress(&destination);
  jpeg_stdio_src(&source, in);
  jpeg_read_header(&source, TRUE);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);
  jpeg_copy_critical_parameters(&source, &destination);
  destination.optimize_coding = TRUE;
  jpeg_stdio_dest(&destination, out);
  jpeg_write_coefficients(&destination, coefficients);
  jpeg_finish_compress(&destination);
  jpeg_destroy_compress(&destination);
  jpeg_finish_decompress(&source);
  jpeg_destroy_decompress(&source);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor_transcode input.jpg output.jpg\n");
    return 1;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  transcode(in, out);
  std::fclose(in);
  if (std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
