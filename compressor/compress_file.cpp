#include "compressor/compress_file.h"

#include <cstdio>
#include <string>

#include "compressor/compressor_switches.h"
#include "compressor/compressor_usage.h"
#include "codec/icc_markers.h"
#include "compressor/image_source.h"
#include "compressor/input_format.h"
#include "compressor/output_naming.h"
#include "compressor/trellis/trellis_compress.h"
#include "codec/addon_messages.h"
#include "frontend/batch.h"
#include "frontend/codec_cycle.h"
#include "frontend/console.h"
#include "frontend/output_file.h"
#include "frontend/output_files.h"
#include "platform/platform.h"
#include "frontend/printable_text.h"
#include "codec/progress.h"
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
// or rename can still lose the file, so it is an error like any write error.
void commit_output(j_compress_ptr cinfo, OutputFile& output) {
  if (!output.commit()) ERREXIT(cinfo, JERR_FILE_WRITE);
}

}  // namespace

int compress_one_file(int argc, char** argv, int last_done) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error_manager;
  // Not from the image pool: jpeg_finish_compress frees that pool while
  // cinfo.progress still points at the monitor.
  ProgressMonitor monitor{};
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
  cinfo.err = program_error_manager(&error_manager);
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
  begin_input(index, input_name);
  File input = open_input(input_name);
  note_input_stream(input.get());
  print_file_line("%s ...", printable_name(input_name).c_str());
  start_progress_display(common, &monitor, shared_run.quiet);

  ImageSource* source = select_image_source(&cinfo, input.get(), input_name);
  source->file = input.get();
  (*source->start)(&cinfo, source);
  jpeg_default_colorspace(&cinfo);
  parse_compressor_switches(&cinfo, argc, argv, last_done, true);

  const std::string output_name = name_compressor_output(input_name, shared_run.output_target);
  if (output_names_input(input_name, output_name)) {
    report_same_input_and_output(input_name, output_name);
    shared_run.fell_short = true;
    return index;
  }
  if (output_names_later_input(output_name, later_inputs(argc, argv, index), argc, argv)) {
    report_output_names_later_input(input_name, output_name);
    shared_run.fell_short = true;
    return index;
  }
  print_file_line("\rJPEGing %s%s => %s\n", printable_name(input_name).c_str(),
                  shared_run.name_separator.c_str(), printable_name(output_name).c_str());
  if (!may_write_output(output_name, /*program_asks=*/true)) return index;
  OutputFile output(output_name);
  if (output.stream() == nullptr) {
    report_file_failure("create", output_name);
    shared_run.fell_short = true;
    return index;
  }
  (run_state.trellis ? compress_with_trellis : compress_rows)(&cinfo, source, output.stream());
  commit_output(&cinfo, output);
  if (error_manager.num_warnings != 0) shared_run.fell_short = true;
  return index;
}

}  // namespace compressor
