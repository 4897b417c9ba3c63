// Reads the colours of a GIF or PPM file as the colour map the decoder quantizes to.
#pragma once

#include <cstdio>

#include "codec/jpeg.h"

// Fills cinfo->colormap (3 rows of 256, from JPOOL_IMAGE) and actual_number_of_colors
// with the distinct colours of file, in order of first appearance. Ends the run through
// the error manager on a file it cannot use or on a 257th distinct colour.
void read_colour_map_file(j_decompress_ptr cinfo, std::FILE* file);
