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
#include "frontend/platform.h"
#include "frontend/progress.h"

namespace {

// The files of one cycle; whatever is open is closed on every way out of the cycle.
struct OpenFiles {
  std::FILE* input = nullptr;
  std::FILE* output = nullptr;
  ~OpenFiles() {
    if (input != nullptr) std::fclose(input);
    if (output != nullptr) std::fclose(output);
  }
};

// The text test of the output path against the input name, and the identity test that
// also catches another spelling of the same file (a link, an absolute path).
bool names_the_input(const std::string& input, const std::string& output) {
  return same_text_ignoring_case(input, output) || is_same_file(input, output);
}

void report_same_name(const std::string& input, const std::string& output) {
  std::fprintf(stderr,
               "\rSAME INPUT AND OUTPUT FILE NAMES.\n"
               "File or folder names or extension need to be different\n"
               " In= %s\nOut= %s\n",
               input.c_str(), output.c_str());
}

// The writer has flushed and checked the stream; a failing close can still lose the
// file's tail, so it is a write error like any other.
void close_output(j_decompress_ptr cinfo, OpenFiles& files) {
  std::FILE* output = files.output;
  files.output = nullptr;
  if (std::fclose(output) != 0) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Everything after the input is open and the header read; returns when the file is
// written or skipped.
void write_output(j_decompress_ptr cinfo, const std::string& input, OpenFiles& files,
                  ProgressMonitor* monitor) {
  ImageSink* sink = create_output_sink(cinfo, output_format);
  std::optional<std::string> output =
      derive_output_path(input, output_name, output_extension(output_format));
  if (!output) return;
  if (names_the_input(input, *output)) {
    report_same_name(input, *output);
    return;
  }
  std::fprintf(stderr, "\rDecompressing %s%s => %s\n", input.c_str(), name_separator.c_str(),
               output->c_str());
  if (overwrite_policy != OverwritePolicy::OverwriteAll && !confirm_overwrite(*output)) return;
  files.output = std::fopen(output->c_str(), "wb");
  if (files.output == nullptr) {
    std::fprintf(stderr, "%s: can't create %s\n", program_name.c_str(), output->c_str());
    return;
  }
  sink->file = files.output;
  decode_rows(cinfo, sink, monitor);
  close_output(cinfo, files);
}

}  // namespace

int decompress_one_file(int argc, char** argv, int last_done) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  ProgressMonitor monitor{};
  OpenFiles files;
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
  files.input = open_file(input, "rb");  // a folder is refused like a missing file
  if (files.input == nullptr) {
    std::fprintf(stderr, "%s: can't open %s\n", program_name.c_str(), input.c_str());
    FileErrorMsg();
  } else {
    start_progress_display(common, &monitor);
    jpeg_stdio_src(&cinfo, files.input);
    jpeg_read_header(&cinfo, TRUE);
    index = parse_decompressor_switches(&cinfo, argc, argv, last_done, true);
    write_output(&cinfo, input, files, &monitor);
  }
  jpeg_destroy_decompress(&cinfo);
  end_progress_display(common);
  return index;
}
