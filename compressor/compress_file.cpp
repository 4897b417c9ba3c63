#include "compressor/compress_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "compressor/compressor_switches.h"
#include "compressor/image_source.h"
#include "compressor/input_format.h"
#include "compressor/output_naming.h"
#include "frontend/addon_messages.h"
#include "frontend/console.h"
#include "frontend/platform.h"
#include "frontend/progress.h"
#include "frontend/run_end.h"

namespace {

// Prints the open failure with errno's text and ends the run.
[[noreturn]] void refuse_input(const std::string& input) {
  int error = errno;
  std::fprintf(stderr, "%s: can't open %s\n", program_name.c_str(), input.c_str());
  errno = error;
  FileErrorMsg();
  end_run(1);
}

// A folder is refused here like any input that cannot be opened, before it could
// read as an empty file.
std::FILE* open_input(const std::string& input) {
  std::FILE* file = open_file(input, "rb");
  if (file == nullptr) refuse_input(input);
  return file;
}

// The output stream, or nullptr when the file is to be skipped.
std::FILE* open_output(const std::string& output) {
  if (overwrite_policy == OverwritePolicy::Ask && !confirm_overwrite(output)) return nullptr;
  std::FILE* file = std::fopen(output.c_str(), "wb");
  if (file == nullptr) {
    int error = errno;
    std::fprintf(stderr, "%s: can't create %s\n", program_name.c_str(), output.c_str());
    errno = error;
    FileErrorMsg();
  }
  return file;
}

void report_same_name(const std::string& input, const std::string& output) {
  std::fprintf(stderr,
               "\rSAME INPUT AND OUTPUT FILE NAMES.\n"
               "File or folder names or extension need to be different\n"
               " In= %s\nOut= %s\n",
               input.c_str(), output.c_str());
}

ProgressMonitor* new_progress_monitor(j_compress_ptr cinfo) {
  void* record = (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                            sizeof(ProgressMonitor));
  return static_cast<ProgressMonitor*>(record);
}

void compress_rows(j_compress_ptr cinfo, ImageSource* source, std::FILE* output) {
  jpeg_stdio_dest(cinfo, output);
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    JDIMENSION rows = (*source->get_rows)(cinfo, source);
    jpeg_write_scanlines(cinfo, source->row_buffer, rows);
  }
  (*source->finish)(cinfo, source);
  jpeg_finish_compress(cinfo);
}

// The library has flushed the stream at the end of compression; a failing close
// can still lose the file's tail, so it is an error like any write error.
void close_output(j_compress_ptr cinfo, std::FILE* output) {
  if (std::fclose(output) != 0) ERREXIT(cinfo, JERR_FILE_WRITE);
}

}  // namespace

int compress_one_file(int argc, char** argv, int last_done) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error_manager;
  cinfo.err = jpeg_std_error(&error_manager);
  jpeg_create_compress(&cinfo);
  install_addon_messages(&error_manager);

  cinfo.in_color_space = JCS_RGB;  // jpeg_set_defaults needs one; the reader sets the real one
  jpeg_set_defaults(&cinfo);
  int index = parse_compressor_switches(&cinfo, argc, argv, last_done, false);
  if (index >= argc) {
    std::fprintf(stderr, "%s: missing input file name\n", program_name.c_str());
    print_compressor_usage(kFullUsage);
  }
  const std::string input_name = argv[index];
  std::FILE* input = open_input(input_name);
  std::fprintf(stderr, "%s ...", input_name.c_str());
  std::fflush(stderr);
  start_progress_display(reinterpret_cast<j_common_ptr>(&cinfo), new_progress_monitor(&cinfo));

  ImageSource* source = select_image_source(&cinfo, input);
  source->file = input;
  (*source->start)(&cinfo, source);
  jpeg_default_colorspace(&cinfo);
  parse_compressor_switches(&cinfo, argc, argv, last_done, true);

  std::string output_name = name_compressor_output(input_name);
  std::FILE* output = nullptr;
  if (names_the_input(input_name, output_name)) {
    report_same_name(input_name, output_name);
  } else {
    std::fprintf(stderr, "\rJPEGing %s%s => %s\n", input_name.c_str(), name_separator.c_str(),
                 output_name.c_str());
    output = open_output(output_name);
    if (output != nullptr) compress_rows(&cinfo, source, output);
  }

  if (output != nullptr) close_output(&cinfo, output);
  jpeg_destroy_compress(&cinfo);
  std::fclose(input);
  end_progress_display(reinterpret_cast<j_common_ptr>(&cinfo));
  return index;
}
