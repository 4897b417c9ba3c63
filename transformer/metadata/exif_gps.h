// The GPS position taken out of an EXIF block, in place.
#pragma once

#include <cstddef>

#include "codec/jpeg.h"
#include "transformer/metadata/exif_layout.h"

// In the marker data [data, data + length) whose layout read_exif_layout found:
// the GPS pointer leaves IFD0 (the later entries and the next-IFD link move down
// one entry, the freed bytes become zero) and the GPS table and every value it
// points to are zeroed. GpsValueOutside, with nothing changed, when a value lies
// outside the marker, on the TIFF header or on an IFD table (the GPS IFD's own
// included). layout no longer fits the bytes afterwards.
ExifProblem strip_exif_gps(JOCTET* data, std::size_t length, const ExifLayout& layout);
