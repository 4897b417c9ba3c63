// In-place edits of an EXIF block in the marker data [data, data + length) whose
// layout read_exif_layout found in the same bytes. Each edit changes only the
// fields it names; every other byte stays as it was.
#pragma once

#include <cstddef>
#include <vector>

#include "codec/jpeg.h"
#include "transformer/metadata/exif_layout.h"

// IFD0's orientation becomes 1, where it is one SHORT.
void reset_exif_orientation(JOCTET* data, std::size_t length, const ExifLayout& layout);

// IFD1's own orientation (the thumbnail's) becomes 1, where it is one SHORT.
void reset_thumbnail_orientation(JOCTET* data, std::size_t length, const ExifLayout& layout);

// The pixel dimensions of the EXIF IFD and IFD0, where present, become width and
// height in their own type; a SHORT that cannot hold its value becomes a LONG in
// the same entry.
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

// The most bytes a new thumbnail may take in the place of span: its own, or when
// nothing any table or value uses lies after its start and only zeros follow it,
// as many as the marker can hold from there.
std::size_t exif_thumbnail_room(const JOCTET* data, std::size_t length, const ExifLayout& layout,
                                const ThumbnailSpan& span);

// Puts count bytes of a width x height thumbnail in the place span names (the
// block grows to hold them when exif_thumbnail_room allowed it), zeroes the rest of
// that place and records the new length and size in IFD1; false, with nothing
// changed, when they do not fit. layout fits the block afterwards.
bool replace_exif_thumbnail(std::vector<JOCTET>* copy, const ExifLayout& layout,
                            const ThumbnailSpan& span, const std::vector<JOCTET>& bytes,
                            JDIMENSION width, JDIMENSION height);

// Unlinks IFD1 (IFD0's next-IFD offset becomes 0) and zeroes the thumbnail's bytes
// when find_exif_thumbnail finds them, so that no reader finds the old picture.
void drop_exif_thumbnail(JOCTET* data, std::size_t length, const ExifLayout& layout);
