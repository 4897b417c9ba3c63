// The colour profile of a JPEG file, from the APP2 "ICC_PROFILE" markers that the
// header read saved (jpeg_save_markers for JPEG_APP0 + 2).
#pragma once

#include "frontend/jpeg.h"

struct IccProfile {
  const JOCTET* data;  // nullptr: no profile
  unsigned int length;
};

// The profile put together from the markers in the order of their numbers, in
// memory from JPOOL_IMAGE; none without such markers. A set with a number missing,
// repeated or beyond the count, or with counts that differ, gives none, with a
// warning through cinfo's error manager.
IccProfile read_icc_profile(j_decompress_ptr cinfo);
