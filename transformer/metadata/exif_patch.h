// In-place edits of an EXIF block in the marker data [data, data + length) whose
// layout read_exif_layout found in the same bytes. Each edit changes only the
// fields it names; every other byte stays as it was.
#pragma once

#include <cstddef>

#include "codec/jpeg.h"
#include "transformer/metadata/exif_layout.h"

// The orientation becomes 1, when the block has it as one SHORT.
void reset_exif_orientation(JOCTET* data, std::size_t length, const ExifLayout& layout);

// The EXIF pixel dimensions, where present, become width and height in their own
// type; a SHORT that cannot hold its value becomes a LONG in the same entry.
void set_exif_pixel_size(JOCTET* data, std::size_t length, const ExifLayout& layout,
                         JDIMENSION width, JDIMENSION height);

// Where the IFD1 JPEG thumbnail's bytes lie, counted from the TIFF structure.
struct ThumbnailSpan {
  std::size_t start = 0, length = 0;
};

// The IFD1 JPEG thumbnail, when it has bytes that lie inside the marker and share
// none with the TIFF header or an IFD table.
bool find_exif_thumbnail(const JOCTET* data, std::size_t length, const ExifLayout& layout,
                         ThumbnailSpan* span);

// Puts count bytes in the place span names, zeroes the rest of that place and
// records the new length in IFD1; false, with nothing changed, when they do not fit.
bool replace_exif_thumbnail(JOCTET* data, std::size_t length, const ExifLayout& layout,
                            const ThumbnailSpan& span, const JOCTET* bytes, std::size_t count);

// Unlinks IFD1 (IFD0's next-IFD offset becomes 0) and zeroes the thumbnail's bytes
// when find_exif_thumbnail finds them, so that no reader finds the old picture.
void drop_exif_thumbnail(JOCTET* data, std::size_t length, const ExifLayout& layout);
