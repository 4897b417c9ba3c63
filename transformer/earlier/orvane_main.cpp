// orvane: the classic transformer: switches, then one input and one output name.
#include <cstdio>
#include <string>

#include "frontend/batch.h"
#include "frontend/console.h"
#include "platform/platform.h"
#include "frontend/run_end.h"
#include "transformer/earlier/orvane_switches.h"
#include "transformer/transcode.h"

namespace transformer {

namespace {

// The output is the -outfile value, or else the second file name.
std::string output_name_or_exit(int argc, char** argv, int file_index) {
  const char* target = shared_run.output_target;
  int names_expected = target != nullptr ? 1 : 2;
  if (argc - file_index != names_expected) {
    std::fprintf(stderr, "%s: must name one input and one output file\n",
                 shared_run.program_name.c_str());
    show_build_usage(kOrvane, kFullUsage);
  }
  return target != nullptr ? target : argv[file_index + 1];
}

// Opening the output would truncate the input before it is read.
void refuse_same_file(const std::string& input, const std::string& output) {
  if (!is_same_file(input, output)) return;
  keep_going_past("input and output are the same file");
  std::fprintf(stderr, "%s: input and output are the same file\n", shared_run.program_name.c_str());
  end_run(1);
}

// The whole run: the switches from the start of the command line, then the input
// and output named after them; returns the input's index. The output is left alone
// when -existing skip finds it.
int transform_named_pair(int argc, char** argv) {
  CodecPair codecs;
  create_codecs(&codecs);
  CodecPairRelease release(&codecs);
  int file_index = parse_switches(kOrvane, &codecs.destination, argc, argv, 0, false);
  share_settings_with_source(&codecs);
  TransformJob job = job_from_switches(run_state.switches);
  const std::string output = output_name_or_exit(argc, argv, file_index);
  const std::string input = argv[file_index];
  begin_input(file_index, input);
  File in = open_or_exit(input, "rb", false);
  refuse_same_file(input, output);
  if (!may_write_output(output, /*program_asks=*/false)) return file_index;
  OutputFile out(output);
  require_output(out, output, false);
  transcode_file(&codecs, in.get(), out.stream(), &job, {&kOrvane, argc, argv, 0}, nullptr);
  finish_codecs(&codecs);
  in.reset();
  commit_or_exit(out, output);
  if (codec_warnings(codecs) != 0) shared_run.fell_short = true;
  return file_index;
}

}  // namespace

}  // namespace transformer

int main(int argc, char** argv) {
  ArgumentList arguments(argc, argv);
  start_program(ProgramKind::Orvane, arguments.argv()[0], "orvane");
  run_input(0, [&](int) {
    return transformer::transform_named_pair(arguments.argc(), arguments.argv());
  });
  return end_of_batch();
}
