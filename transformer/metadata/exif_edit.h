// The EXIF part of the marker edits, made on the copy of one EXIF marker's data.
#pragma once

#include <vector>

#include "codec/jpeg.h"
#include "transformer/metadata/exif_layout.h"
#include "transformer/metadata/marker_copy.h"
#include "transformer/metadata/thumbnail_follow.h"

// What the output's image became, for the sizes and the thumbnail an EXIF block
// holds: they follow a turn or a crop, and nothing else.
struct ImageChange {
  bool follows = false;
  JDIMENSION width = 0, height = 0;  // the output's
  ThumbnailPlan thumbnail;
};

// What the edits of a file's blocks did that the file's line tells.
struct ExifNotes {
  int thumbnails_dropped = 0;
};

// Edits copy, the data of an EXIF marker: orientations reset as edits ask, sizes
// and thumbnail as change says (a thumbnail that cannot follow is dropped and
// counted in *notes), the GPS position taken out as edits ask. False when the copy
// must be left out, *problem saying why: its GPS position was to go and cannot be
// found for sure, or its edits did not hold (it no longer reads, or keeps the
// orientation it was to lose). A block that cannot be read is otherwise left as it is.
bool edit_exif_copy(std::vector<JOCTET>* copy, const MarkerEdits& edits, const ImageChange& change,
                    ExifNotes* notes, ExifProblem* problem);
