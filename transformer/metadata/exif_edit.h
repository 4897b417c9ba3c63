// The EXIF part of the marker edits, made on the copy of one EXIF marker's data.
#pragma once

#include <vector>

#include "codec/jpeg.h"
#include "transformer/metadata/exif_layout.h"
#include "transformer/metadata/marker_copy.h"

// Edits copy, the data of an EXIF marker, for an output of width x height. Only
// the file's first EXIF marker (first) has its orientation, size and thumbnail
// edited; every one loses its GPS position when edits ask. False when the copy
// must be left out: its GPS position was to go and *problem says why it cannot
// be found for sure. A block that cannot be read is otherwise left as it is.
bool edit_exif_copy(std::vector<JOCTET>* copy, const MarkerEdits& edits, bool first,
                    JDIMENSION width, JDIMENSION height, ExifProblem* problem);
