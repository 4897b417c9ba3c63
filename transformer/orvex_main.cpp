// orvex: lossless batch transforms of JPEG files.
#include "frontend/batch.h"
#include "frontend/console.h"
#include "platform/platform.h"
#include "transformer/orvex_switches.h"
#include "transformer/transform_file.h"

int main(int argc, char** argv) {
  ArgumentList arguments(argc, argv);
  start_program(ProgramKind::Orvex, argc > 0 ? argv[0] : nullptr, "orvex");
  argc = arguments.argc();
  argv = arguments.argv();
  if (argc < 2) transformer::show_build_usage(transformer::kOrvex, kFullUsage);
  for (int last_done = 0; last_done < argc - 1;) {
    last_done = run_input(last_done, [&](int done) {
      return transformer::transform_one_file(transformer::kOrvex, argc, argv, done);
    });
  }
  // 2: an input was skipped, or went through with the library guessing at damaged data.
  return end_of_batch();
}
