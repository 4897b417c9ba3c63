// orvane: the classic transformer: switches, then one input and one output name.
#include <cstdio>
#include <string>

#include "frontend/console.h"
#include "frontend/platform.h"
#include "frontend/run_end.h"
#include "transformer/earlier/orvane_switches.h"
#include "transformer/earlier/single_file_run.h"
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
  std::fprintf(stderr, "%s: input and output are the same file\n", shared_run.program_name.c_str());
  end_run(1);
}

}  // namespace

}  // namespace transformer

int main(int argc, char** argv) {
  using namespace transformer;
  ArgumentList arguments(argc, argv);
  CodecPair codecs;
  int file_index =
      start_single_file_run(ProgramKind::Orvane, "orvane", arguments, &codecs, kOrvane);
  argc = arguments.argc();
  argv = arguments.argv();
  TransformJob job = job_from_switches(run_state.switches);
  const std::string output = output_name_or_exit(argc, argv, file_index);
  const std::string input = argv[file_index];
  File in = open_or_exit(input, "rb", false);
  refuse_same_file(input, output);
  File out = open_or_exit(output, "wb", false);
  transcode_file(&codecs, in.get(), out.get(), &job, {&kOrvane, argc, argv, 0}, nullptr);
  finish_codecs(&codecs);
  in.reset();
  close_output_or_exit(std::move(out), output);
  return codec_warnings(codecs) != 0 ? 2 : 0;
}
