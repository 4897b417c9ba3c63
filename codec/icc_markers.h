// A colour profile in JPEG files: carried in APP2 "ICC_PROFILE" markers of at most
// 65519 profile bytes each, numbered from 1 with the count of all of them.
#pragma once

#include "codec/jpeg.h"

// At most 255 markers of 65519 profile bytes each (65535 less the length field and
// the 14-byte identification and numbering).
constexpr unsigned kIccChunkBytes = 65519;
constexpr unsigned kMaxIccProfileBytes = 255 * kIccChunkBytes;

struct IccProfile {
  const JOCTET* data;  // nullptr: no profile
  unsigned int length;
};

// Writes profile (length bytes; nothing when there is none) as the markers. Call
// right after jpeg_start_compress. A profile longer than kMaxIccProfileBytes ends
// the run through cinfo's error manager.
void write_icc_markers(j_compress_ptr cinfo, const JOCTET* profile, unsigned int length);

// The profile put together from the markers that the header read saved
// (jpeg_save_markers for JPEG_APP0 + 2), in the order of their numbers, in memory
// from JPOOL_IMAGE; none without such markers. A set with a number missing,
// repeated or beyond the count, or with counts that differ, gives none, with a
// warning through cinfo's error manager.
IccProfile read_icc_profile(j_decompress_ptr cinfo);
