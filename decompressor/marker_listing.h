// Lists the text of comment (COM) and APP12 markers while the header is read.
#pragma once

#include "frontend/jpeg.h"

// Marker processor for COM and APP12: consumes the marker's data and, when the trace
// level is 1 or more, prints it on the error stream with unprintable bytes in octal.
boolean list_marker_text(j_decompress_ptr cinfo);

// One byte of marker data from cinfo's data source; a source that cannot supply one
// ends the run through the error manager.
unsigned next_marker_byte(j_decompress_ptr cinfo);
