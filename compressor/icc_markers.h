// The colour profile of an input image as the JPEG file's APP2 markers.
#pragma once

#include "frontend/jpeg.h"

// At most 255 markers of 65519 profile bytes each (65535 less the length field and
// the 14-byte identification and numbering).
constexpr unsigned kIccChunkBytes = 65519;
constexpr unsigned kMaxIccProfileBytes = 255 * kIccChunkBytes;

// Writes profile (length bytes; nothing when there is none) as APP2 "ICC_PROFILE"
// markers, numbered from 1 with the count of all of them. Call right after
// jpeg_start_compress. A profile longer than kMaxIccProfileBytes ends the run
// through cinfo's error manager.
void write_icc_markers(j_compress_ptr cinfo, const JOCTET* profile, unsigned int length);
