// orvelt: the earlier transformer build: one input per run, output name derived as
// orvex derives it, no questions and no pause.
#include <cstdio>
#include <string>

#include "frontend/console.h"
#include "frontend/platform.h"
#include "transformer/earlier/orvelt_switches.h"
#include "transformer/output_naming.h"
#include "transformer/transcode.h"

int main(int argc, char** argv) {
  ArgumentList arguments(argc, argv);
  start_program(ProgramKind::Orvelt, argc > 0 ? argv[0] : nullptr, "orvane");
  argc = arguments.argc();
  argv = arguments.argv();
  CodecPair codecs;
  create_codecs(&codecs);
  // Always from the start: the first name is the input, whatever follows it is ignored.
  int file_index = parse_orvelt_switches(&codecs.destination, argc, argv, 0, false);
  share_settings_with_source(&codecs);
  if (file_index >= argc) {
    std::fprintf(stderr, "%s: specify at least one input file\n", program_name.c_str());
    show_orvelt_usage();
  }
  TransformJob job = job_from_switches(transformer_switches);
  const std::string input = argv[file_index];
  const std::string output = derive_output_path(input, transformer_switches);
  refuse_same_input_and_output(input, output);
  announce_transform(input, output);
  File in = open_or_exit(input, "rb", true);
  File out = open_or_exit(output, "wb", true);
  ProgressMonitor monitor;
  transcode_file(&codecs, in.get(), out.get(), &job, {parse_orvelt_switches, argc, argv, 0},
                 &monitor);
  finish_codecs(&codecs);
  in.reset();
  close_output_or_exit(std::move(out), output);
  end_progress_display(reinterpret_cast<j_common_ptr>(&codecs.destination));
  return codec_warnings(codecs) != 0 ? 2 : 0;
}
