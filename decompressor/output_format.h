// The output kinds the decompressor writes, with their file-name extensions and writers.
#pragma once

#include "decompressor/image_sink.h"

namespace decompressor {

enum class OutputFormat { Bmp, Gif, Os2Bmp, Png, Pnm, Rle, Targa };

// The extension output names get for format (".ppm" also for PGM content).
const char* output_extension(OutputFormat format);

// Creates the writer for format; a format without a writer ends the run through the
// error manager with "Unsupported output file format".
ImageSink* create_output_sink(j_decompress_ptr cinfo, OutputFormat format);

}  // namespace decompressor
