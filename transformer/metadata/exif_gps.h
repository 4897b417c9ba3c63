// The GPS position taken out of an EXIF block, in place.
#pragma once

#include <cstddef>

#include "codec/jpeg.h"
#include "transformer/metadata/exif_layout.h"

// In the marker data [data, data + length) whose layout read_exif_layout found:
// every GPS pointer leaves its IFD (the later entries and the next-IFD link move
// down one entry, the freed bytes become zero), and the GPS tables and their
// values are zeroed where no other table, value, maker note or the thumbnail
// takes the same bytes. layout no longer fits the bytes afterwards.
void strip_exif_gps(JOCTET* data, std::size_t length, const ExifLayout& layout);
