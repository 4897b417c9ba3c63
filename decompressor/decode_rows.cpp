#include "decompressor/decode_rows.h"

namespace decompressor {

void decode_rows(j_decompress_ptr cinfo, ImageSink* sink, ProgressMonitor* monitor) {
  jpeg_start_decompress(cinfo);
  (*sink->start)(cinfo, sink);
  while (cinfo->output_scanline < cinfo->output_height) {
    JDIMENSION rows = jpeg_read_scanlines(cinfo, sink->row_buffer, sink->row_buffer_height);
    (*sink->put_rows)(cinfo, sink, rows);
  }
  // A pass the writer makes in finish is counted after all of the library's passes.
  monitor->hook.completed_passes = monitor->hook.total_passes;
  (*sink->finish)(cinfo, sink);
  jpeg_finish_decompress(cinfo);
}

}  // namespace decompressor
