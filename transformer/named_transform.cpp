/*
 * Takes one input from its parsed switches to a closed output file. The output name is settled and
 * checked against the input before either file is opened, and a refusal at the prompt abandons the
 * codecs and returns early.
 */
#include "transformer/named_transform.h"

#include <cstdio>

#include "frontend/console.h"
#include "transformer/output_naming.h"

namespace transformer {

namespace {

// Whole kilobytes of 1024 bytes, rounded up, of how far the stream has got.
long kilobytes(std::FILE* file) { return (std::ftell(file) + 1023) / 1024; }

void end_progress(CodecPair* codecs) {
  end_progress_display(reinterpret_cast<j_common_ptr>(&codecs->destination));
}

}  // namespace

bool transform_to_derived_name(CodecPair* codecs, const std::string& input,
                               const NamedTransform& how) {
  TransformJob job = job_from_switches(run_state.switches);
  const std::string output =
      derive_output_path(input, shared_run.output_target, run_state.switches);
  refuse_same_input_and_output(input, output);
  announce_transform(input, output);
  File in = open_or_exit(input, "rb", true);
  if (how.ask_before_overwrite && shared_run.overwrite_policy == OverwritePolicy::Ask &&
      !confirm_overwrite(output)) {
    abandon_codecs(codecs);
    in.reset();
    end_progress(codecs);
    return false;
  }
  // Opening with "wb" empties an existing file, so this has to follow the prompt.
  File out = open_or_exit(output, "wb", true);
  ProgressMonitor monitor;
  transcode_file(codecs, in.get(), out.get(), &job, how.second_parse, &monitor);
  // The sizes are stream positions, so they must be read while both files are open; 1025 bytes
  // count as 2k.
  if (how.report_sizes)
    std::fprintf(stderr, "\r             %ldk -> %ldk\n", kilobytes(in.get()),
                 kilobytes(out.get()));
  finish_codecs(codecs);
  in.reset();
  close_output_or_exit(std::move(out), output);
  end_progress(codecs);
  return true;
}

}  // namespace transformer
