// Lists the text of comment (COM) and APP12 markers while the header is read.
#pragma once

#include <cstdio>

#include "codec/jpeg.h"

namespace decompressor {

// Marker processor for COM and APP12: consumes the marker's data and, when the trace
// level is 1 or more, prints it on the error stream with unprintable bytes in octal.
boolean list_marker_text(j_decompress_ptr cinfo);

// The same listing on stream, for a harness that keeps the error stream for itself.
boolean list_marker_text_on(j_decompress_ptr cinfo, std::FILE* stream);

// One byte of marker data from cinfo's data source; a source that cannot supply one
// ends the run through the error manager.
unsigned next_marker_byte(j_decompress_ptr cinfo);

}  // namespace decompressor
