// The colour profile of an input image as the JPEG file's APP2 markers.
#pragma once

#include "frontend/jpeg.h"

// Writes profile (length bytes; nothing when there is none) as APP2 "ICC_PROFILE"
// markers, each numbered from 1 with the count of all of them and holding at most
// 65519 bytes of it. Call right after jpeg_start_compress. A profile longer than
// 255 markers hold ends the run through cinfo's error manager.
void write_icc_markers(j_compress_ptr cinfo, const JOCTET* profile, unsigned int length);
