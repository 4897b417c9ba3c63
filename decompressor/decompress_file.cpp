#include "decompressor/decompress_file.h"

#include <cstdio>
#include <optional>
#include <string>

#include "decompressor/decode_rows.h"
#include "decompressor/decompressor_switches.h"
#include "decompressor/decompressor_usage.h"
#include "decompressor/marker_listing.h"
#include "decompressor/output_naming.h"
#include "codec/addon_messages.h"
#include "frontend/batch.h"
#include "frontend/console.h"
#include "codec/input_limits.h"
#include "frontend/output_file.h"
#include "frontend/output_files.h"
#include "platform/platform.h"
#include "frontend/printable_text.h"
#include "codec/progress.h"

namespace decompressor {

namespace {

// Destroys the codec object and wipes the percent line on every way out of a cycle.
struct EndOfCycle {
  j_decompress_ptr cinfo;
  ~EndOfCycle() {
    jpeg_destroy_decompress(cinfo);
    end_progress_display(reinterpret_cast<j_common_ptr>(cinfo), shared_run.quiet);
  }
};

// The writer has flushed and checked the stream; a failing close or rename can
// still lose the file, so it is a write error like any other.
void commit_output(j_decompress_ptr cinfo, OutputFile& output) {
  if (!output.commit()) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// An input not written for a reason other than the user's "no": the run falls short.
int skipped(int index) {
  shared_run.fell_short = true;
  return index;
}

}  // namespace

int decompress_one_file(int argc, char** argv, int last_done) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  ProgressMonitor monitor{};
  cinfo.err = program_error_manager(&jerr);
  jpeg_create_decompress(&cinfo);
  EndOfCycle end_of_cycle{&cinfo};
  install_addon_messages(&jerr);
  jpeg_set_marker_processor(&cinfo, JPEG_COM, list_marker_text);
  jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 12, list_marker_text);

  int index = parse_decompressor_switches(&cinfo, argc, argv, last_done, false);
  if (index >= argc) {
    std::fprintf(stderr, "%s: missing input file name\n", shared_run.program_name.c_str());
    show_decompressor_usage(kMissingNameTopic);
  }
  const std::string input = argv[index];
  begin_input(index, input);
  File input_file(open_file(input, "rb"));  // a folder is refused like a missing file
  if (!input_file) {
    report_file_failure("open", input);
    return skipped(index);
  }
  note_input_stream(input_file.get());
  start_progress_display(reinterpret_cast<j_common_ptr>(&cinfo), &monitor, shared_run.quiet,
                         shared_run.input_limits.scan_limit);
  jpeg_stdio_src(&cinfo, input_file.get());
  if (run_state.output_format == OutputFormat::Png) jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  refuse_input_beyond_limits(&cinfo, input_file.get(), shared_run.input_limits);
  index = parse_decompressor_switches(&cinfo, argc, argv, last_done, true);

  ImageSink* sink = create_output_sink(&cinfo, run_state.output_format);
  std::optional<std::string> output = derive_output_path(input, shared_run.output_target,
                                                         output_extension(run_state.output_format));
  if (!output) return skipped(index);
  if (output_names_input(input, *output)) {
    report_same_input_and_output(input, *output);
    return skipped(index);
  }
  if (output_names_later_input(*output, later_inputs(argc, argv, index), argc, argv)) {
    report_output_names_later_input(input, *output);
    return skipped(index);
  }
  print_file_line("\rDecompressing %s%s => %s\n", printable_name(input).c_str(),
                  shared_run.name_separator.c_str(), printable_name(*output).c_str());
  if (!may_write_output(*output, /*program_asks=*/true)) return index;
  OutputFile output_file(*output);
  if (output_file.stream() == nullptr) {
    report_file_failure("create", *output, /*explain=*/false);
    return skipped(index);
  }
  sink->file = output_file.stream();
  decode_rows(&cinfo, sink, &monitor);
  commit_output(&cinfo, output_file);
  if (jerr.num_warnings != 0) shared_run.fell_short = true;
  return index;
}

}  // namespace decompressor
