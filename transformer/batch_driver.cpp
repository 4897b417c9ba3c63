#include "transformer/batch_driver.h"

#include <cstdio>
#include <string>

#include "frontend/console.h"
#include "transformer/orvex_switches.h"
#include "transformer/output_naming.h"
#include "transformer/transcode.h"

namespace {

bool warned = false;

// Whole kilobytes of 1024 bytes, rounded up.
long kilobytes(std::FILE* file) { return (std::ftell(file) + 1023) / 1024; }

int require_input(int argc, char** argv, int file_index) {
  if (file_index < argc && argv[file_index][0] != '\0') return file_index;
  std::fprintf(stderr, "%s: specify at least one input file\n", program_name.c_str());
  show_transformer_usage(kUsageLineOnly);
}

}  // namespace

int transform_one_file(int argc, char** argv, int last_done) {
  CodecPair codecs;
  create_codecs(&codecs);
  int file_index =
      require_input(argc, argv, parse_transformer_switches(&codecs.destination, argc, argv,
                                                           last_done, false));
  share_settings_with_source(&codecs);
  TransformJob job = job_from_switches(transformer_switches);
  const std::string input = argv[file_index];
  const std::string output = derive_output_path(input, transformer_switches);
  refuse_same_input_and_output(input, output);
  announce_transform(input, output);
  File in = open_or_exit(input, "rb", true);
  if (overwrite_policy == OverwritePolicy::Ask && !confirm_overwrite(output)) {
    abandon_codecs(&codecs);
    in.reset();
    end_progress_display(reinterpret_cast<j_common_ptr>(&codecs.destination));
    return file_index;
  }
  File out = open_or_exit(output, "wb", true);
  ProgressMonitor monitor;
  transcode_file(&codecs, in.get(), out.get(), &job,
                 {parse_transformer_switches, argc, argv, last_done}, &monitor);
  std::fprintf(stderr, "\r             %ldk -> %ldk\n", kilobytes(in.get()), kilobytes(out.get()));
  finish_codecs(&codecs);
  if (codec_warnings(codecs) != 0) warned = true;
  in.reset();
  close_output_or_exit(std::move(out), output);
  end_progress_display(reinterpret_cast<j_common_ptr>(&codecs.destination));
  return file_index;
}

bool run_had_codec_warnings() { return warned; }
