#include "compressor/compress_file.h"

#include <cstdio>
#include <string>
#include <utility>

#include "compressor/compressor_switches.h"
#include "compressor/compressor_usage.h"
#include "compressor/icc_markers.h"
#include "compressor/image_source.h"
#include "compressor/input_format.h"
#include "compressor/output_naming.h"
#include "frontend/addon_messages.h"
#include "frontend/codec_cycle.h"
#include "frontend/console.h"
#include "frontend/output_files.h"
#include "frontend/platform.h"
#include "frontend/progress.h"
#include "frontend/run_end.h"

namespace compressor {

namespace {

// A folder is refused here like any input that cannot be opened, before it could
// read as an empty file.
File open_input(const std::string& input) {
  File file(open_file(input, "rb"));
  if (!file) {
    report_file_failure("open", input);
    end_run(1);
  }
  return file;
}

// The output stream, or none when the file is to be skipped.
File open_output(const std::string& output) {
  if (shared_run.overwrite_policy == OverwritePolicy::Ask && !confirm_overwrite(output))
    return nullptr;
  File file(std::fopen(output.c_str(), "wb"));
  if (!file) report_file_failure("create", output);
  return file;
}

void compress_rows(j_compress_ptr cinfo, ImageSource* source, std::FILE* output) {
  jpeg_stdio_dest(cinfo, output);
  jpeg_start_compress(cinfo, TRUE);
  write_icc_markers(cinfo, source->icc_profile, source->icc_length);
  while (cinfo->next_scanline < cinfo->image_height) {
    JDIMENSION rows = (*source->get_rows)(cinfo, source);
    jpeg_write_scanlines(cinfo, source->row_buffer, rows);
  }
  (*source->finish)(cinfo, source);
  jpeg_finish_compress(cinfo);
}

// The library has flushed the stream at the end of compression; a failing close
// can still lose the file's tail, so it is an error like any write error.
void close_output(j_compress_ptr cinfo, File output) {
  if (std::fclose(output.release()) != 0) ERREXIT(cinfo, JERR_FILE_WRITE);
}

}  // namespace

int compress_one_file(int argc, char** argv, int last_done) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error_manager;
  // Not from the image pool: jpeg_finish_compress frees that pool while
  // cinfo.progress still points at the monitor.
  ProgressMonitor monitor{};
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
  cinfo.err = jpeg_std_error(&error_manager);
  jpeg_create_compress(&cinfo);
  EndOfCycle end_of_cycle(common);
  install_addon_messages(&error_manager);

  cinfo.in_color_space = JCS_RGB;  // jpeg_set_defaults needs one; the reader sets the real one
  jpeg_set_defaults(&cinfo);
  int index = parse_compressor_switches(&cinfo, argc, argv, last_done, false);
  if (index >= argc) {
    std::fprintf(stderr, "%s: missing input file name\n", shared_run.program_name.c_str());
    show_compressor_usage(kFullUsage);
  }
  const std::string input_name = argv[index];
  File input = open_input(input_name);
  print_file_line("%s ...", input_name.c_str());
  start_progress_display(common, &monitor);

  ImageSource* source = select_image_source(&cinfo, input.get(), input_name);
  source->file = input.get();
  (*source->start)(&cinfo, source);
  jpeg_default_colorspace(&cinfo);
  parse_compressor_switches(&cinfo, argc, argv, last_done, true);

  const std::string output_name = name_compressor_output(input_name, shared_run.output_target);
  if (output_names_input(input_name, output_name)) {
    report_same_input_and_output(input_name, output_name);
    return index;
  }
  print_file_line("\rJPEGing %s%s => %s\n", input_name.c_str(), shared_run.name_separator.c_str(),
                  output_name.c_str());
  File output = open_output(output_name);
  if (!output) return index;
  compress_rows(&cinfo, source, output.get());
  close_output(&cinfo, std::move(output));
  return index;
}

}  // namespace compressor
