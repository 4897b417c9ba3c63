// spoolex: decodes JPEG files to BMP, PPM/PGM, Targa or GIF images, one after another.
#include "decompressor/decompress_file.h"
#include "decompressor/decompressor_usage.h"
#include "frontend/batch.h"
#include "frontend/console.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  start_program(ProgramKind::Spoolex, argv[0], "spoolex");
  ArgumentList arguments(argc, argv);
  if (arguments.argc() < 2) decompressor::show_decompressor_usage(kFullUsage);
  int last_done = 0;
  while (last_done < arguments.argc() - 1) {
    last_done = run_input(last_done, [&](int done) {
      return decompressor::decompress_one_file(arguments.argc(), arguments.argv(), done);
    });
  }
  return end_of_batch();
}
