// Which extra markers (comments, application markers) travel from a source file
// to its transformed output.
#pragma once

#include "frontend/jpeg.h"

enum class MarkerCopyMode : int {
  None = 0,      // nothing
  Comments = 1,  // COM markers
  All = 2,       // COM and APP0..APP15 markers
};

// Between jpeg_stdio_src and jpeg_read_header: tells the library to keep the
// markers mode wants, each one whole.
void request_marker_saving(j_decompress_ptr source, MarkerCopyMode mode);

// After jpeg_write_coefficients: writes the kept markers in source order, except a
// JFIF APP0 or Adobe APP14 that the library has already written a fresh one of.
void write_saved_markers(j_decompress_ptr source, j_compress_ptr destination,
                         MarkerCopyMode mode);
