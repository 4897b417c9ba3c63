// orvelt: the earlier transformer build: one input per run, output name derived as
// orvex derives it, no questions and no pause.
#include <cstdio>

#include "transformer/earlier/orvelt_switches.h"
#include "transformer/earlier/single_file_run.h"
#include "transformer/named_transform.h"

int main(int argc, char** argv) {
  using namespace transformer;
  ArgumentList arguments(argc, argv);
  CodecPair codecs;
  // The first name is the input, whatever follows it is ignored.
  int file_index =
      start_single_file_run(ProgramKind::Orvelt, "orvane", arguments, &codecs, kOrvelt);
  argc = arguments.argc();
  argv = arguments.argv();
  if (file_index >= argc) {
    std::fprintf(stderr, "%s: specify at least one input file\n", shared_run.program_name.c_str());
    show_build_usage(kOrvelt, kFullUsage);
  }
  transform_to_derived_name(&codecs, argv[file_index],
                            {{&kOrvelt, argc, argv, 0},
                             /*ask_before_overwrite=*/false,
                             /*report_sizes=*/false});
  return codec_warnings(codecs) != 0 ? 2 : 0;
}
