// pressel (and presselk, the same sources built again): BMP, PPM/PGM and Targa
// images to JPEG files, one input after another.
#include "compressor/compress_file.h"
#include "compressor/compressor_usage.h"
#include "frontend/batch.h"
#include "frontend/console.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  ArgumentList arguments(argc, argv);
  start_program(ProgramKind::Pressel, arguments.argv()[0], "pressel");
  if (arguments.argc() < 2) compressor::show_compressor_usage(kFullUsage);
  int last_done = 0;
  while (last_done < arguments.argc() - 1) {
    last_done = run_input(last_done, [&](int done) {
      return compressor::compress_one_file(arguments.argc(), arguments.argv(), done);
    });
  }
  return end_of_batch();
}
