// orvelt: the earlier transformer build: one input per run, output name derived as
// orvex derives it, no questions and no pause.
#include "frontend/batch.h"
#include "frontend/console.h"
#include "platform/platform.h"
#include "transformer/earlier/orvelt_switches.h"
#include "transformer/transform_file.h"

int main(int argc, char** argv) {
  ArgumentList arguments(argc, argv);
  start_program(ProgramKind::Orvelt, arguments.argv()[0], "orvane");
  // The first name is the input, whatever follows it is ignored.
  run_input(0, [&](int last_done) {
    return transformer::transform_one_file(transformer::kOrvelt, arguments.argc(),
                                           arguments.argv(), last_done);
  });
  return end_of_batch();
}
