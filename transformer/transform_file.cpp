/*
 * Carries one input of the batch from its switches to a committed output and returns its index,
 * which the next call takes as last_done. The switches are parsed onto the destination codec
 * first, and the command line is handed on to transcode_file so that it can be parsed again there.
 * Two early exits, a clash with a later input and a declined overwrite, return the same index
 * without opening the output.
 */
#include "transformer/transform_file.h"

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/batch.h"
#include "frontend/console.h"
#include "codec/progress.h"
#include "frontend/output_files.h"
#include "transformer/output_naming.h"
#include "transformer/transcode.h"

namespace transformer {

namespace {

void require_input(const Build& build, int argc, char** argv, int file_index) {
  // An index equal to argc means no input was found, so the bound is tested before argv is read.
  // The usage call does not return, hence a normal return guarantees a usable name.
  if (file_index < argc && !(build.refuses_empty_name && argv[file_index][0] == '\0')) return;
  std::fprintf(stderr, "%s: specify at least one input file\n", shared_run.program_name.c_str());
  show_build_usage(build, kUsageLineOnly);
}

// Writing output would replace an input of the batch before its turn.
bool names_later_input(const Build& build, const std::string& output, int argc, char** argv,
                       int file_index) {
  if (!build.reads_every_input) return false;
  std::vector<int> later = later_input_indexes(*build.table, argc, argv, file_index);
  return output_names_later_input(output, later, argc, argv);
}

// Whole kilobytes of 1024 bytes, rounded up, of how far the stream has got.
long kilobytes(std::FILE* file) { return (std::ftell(file) + 1023) / 1024; }

void end_progress(CodecPair* codecs) {
  end_progress_display(reinterpret_cast<j_common_ptr>(&codecs->destination), shared_run.quiet);
}

}  // namespace

int transform_one_file(const Build& build, int argc, char** argv, int last_done) {
  CodecPair codecs;
  create_codecs(&codecs);
  // Declared after codecs, so it is destroyed before the structs it points to, on every way out.
  CodecPairRelease release(&codecs);
  int file_index = parse_switches(build, &codecs.destination, argc, argv, last_done, false);
  require_input(build, argc, argv, file_index);
  begin_input(file_index, argv[file_index]);
  share_settings_with_source(&codecs);

  const std::string input = argv[file_index];
  TransformJob job = job_from_switches(run_state.switches);
  const std::string output =
      derive_output_path(input, shared_run.output_target, run_state.switches);
  refuse_same_input_and_output(input, output);
  if (names_later_input(build, output, argc, argv, file_index)) {
    report_output_names_later_input(input, output);
    // A clash counts against the run's result, while a declined overwrite below does not.
    shared_run.fell_short = true;
    abandon_codecs(&codecs);
    end_progress(&codecs);
    return file_index;
  }
  announce_transform(input, output);
  File in = open_or_exit(input, "rb", true);
  note_input_stream(in.get());
  if (!may_write_output(output, build.asks_before_overwrite)) {
    abandon_codecs(&codecs);
    in.reset();
    end_progress(&codecs);
    return file_index;
  }
  OutputFile out(output);
  require_output(out, output, true);
  ProgressMonitor monitor;
  transcode_file(&codecs, in.get(), out.stream(), &job, {&build, argc, argv, last_done},
                 &monitor);
  // The sizes are stream positions, so both files must still be open here; 2049 bytes print as 3k.
  if (build.reports_sizes)
    print_file_line("\r             %ldk -> %ldk\n", kilobytes(in.get()),
                    kilobytes(out.stream()));
  finish_codecs(&codecs);
  in.reset();
  commit_or_exit(out, output);
  end_progress(&codecs);
  if (codec_warnings(codecs) != 0) shared_run.fell_short = true;
  return file_index;
}

}  // namespace transformer
