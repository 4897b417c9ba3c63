#include "decompressor/decompress_file.h"

#include <cstdio>
#include <optional>
#include <string>

#include "decompressor/decode_rows.h"
#include "decompressor/decompressor_switches.h"
#include "decompressor/decompressor_usage.h"
#include "decompressor/marker_listing.h"
#include "decompressor/output_naming.h"
#include "frontend/addon_messages.h"
#include "frontend/console.h"
#include "frontend/output_files.h"
#include "frontend/platform.h"
#include "frontend/progress.h"

namespace {

// The writer has flushed and checked the stream; a failing close can still lose the
// file's tail, so it is a write error like any other.
void close_output(j_decompress_ptr cinfo, File& output) {
  if (std::fclose(output.release()) != 0) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Everything after the input is open and the header read; returns when the file is
// written or skipped.
void write_output(j_decompress_ptr cinfo, const std::string& input, File& output_file,
                  ProgressMonitor* monitor) {
  ImageSink* sink = create_output_sink(cinfo, output_format);
  std::optional<std::string> output =
      derive_output_path(input, output_name, output_extension(output_format));
  if (!output) return;
  if (output_names_input(input, *output)) {
    report_same_input_and_output(input, *output);
    return;
  }
  std::fprintf(stderr, "\rDecompressing %s%s => %s\n", input.c_str(), name_separator.c_str(),
               output->c_str());
  if (overwrite_policy != OverwritePolicy::OverwriteAll && !confirm_overwrite(*output)) return;
  output_file.reset(std::fopen(output->c_str(), "wb"));
  if (!output_file) {
    report_file_failure("create", *output, /*explain=*/false);
    return;
  }
  sink->file = output_file.get();
  decode_rows(cinfo, sink, monitor);
  close_output(cinfo, output_file);
}

}  // namespace

int decompress_one_file(int argc, char** argv, int last_done) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  ProgressMonitor monitor{};
  // Whatever is open is closed on every way out of the cycle.
  File input_file;
  File output_file;
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  install_addon_messages(&jerr);
  jpeg_set_marker_processor(&cinfo, JPEG_COM, list_marker_text);
  jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 12, list_marker_text);

  int index = parse_decompressor_switches(&cinfo, argc, argv, last_done, false);
  if (index >= argc) {
    std::fprintf(stderr, "%s: missing input file name\n", program_name.c_str());
    show_decompressor_usage(kMissingNameTopic);
  }
  const std::string input = argv[index];
  input_file.reset(open_file(input, "rb"));  // a folder is refused like a missing file
  if (!input_file) {
    report_file_failure("open", input);
  } else {
    start_progress_display(common, &monitor);
    jpeg_stdio_src(&cinfo, input_file.get());
    if (output_format == OutputFormat::Png) jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    index = parse_decompressor_switches(&cinfo, argc, argv, last_done, true);
    write_output(&cinfo, input, output_file, &monitor);
  }
  jpeg_destroy_decompress(&cinfo);
  end_progress_display(common);
  return index;
}
