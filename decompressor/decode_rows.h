// The library's decode of one image, row by row into an image writer.
#pragma once

#include "decompressor/image_sink.h"
#include "codec/progress.h"

namespace decompressor {

// Starts the decompression, hands every row to sink between its start and finish, and
// finishes the decompression. A writer's pass in finish is shown after all of the
// library's passes on monitor. Errors end the run through cinfo's error manager.
void decode_rows(j_decompress_ptr cinfo, ImageSink* sink, ProgressMonitor* monitor);

}  // namespace decompressor
