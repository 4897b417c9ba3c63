// spoolex's PNG writer on one JPEG file, the way its driver runs a writer: the codec
// object with the add-on messages and the progress display, the APP2 markers kept,
// the writer's sink, its decode and the close. It stands in for "spoolex -png" in
// the benchmark until that switch exists.
//   png_writer_job input.jpg output.png
#include <cstdio>

#include "decompressor/decode_rows.h"
#include "decompressor/output_format.h"
#include "frontend/addon_messages.h"
#include "frontend/progress.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: png_writer_job input.jpg output.png\n");
    return 1;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  ProgressMonitor monitor{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  install_addon_messages(&jerr);
  start_progress_display(reinterpret_cast<j_common_ptr>(&cinfo), &monitor);
  jpeg_stdio_src(&cinfo, in);
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  ImageSink* sink = create_output_sink(&cinfo, OutputFormat::Png);
  sink->file = std::fopen(argv[2], "wb");
  if (sink->file == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  decode_rows(&cinfo, sink, &monitor);
  if (std::fclose(sink->file) != 0) ERREXIT(&cinfo, JERR_FILE_WRITE);
  jpeg_destroy_decompress(&cinfo);
  end_progress_display(reinterpret_cast<j_common_ptr>(&cinfo));
  std::fclose(in);
  return 0;
}
