// The bytes of an EXIF block's TIFF structure that its tables and values take, for
// edits that must leave every byte another field uses as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "transformer/metadata/exif_layout.h"
#include "transformer/metadata/exif_tiff.h"

// Bytes [start, end) of the TIFF structure.
struct ByteRange {
  std::uint64_t start, end;
};

// Sorted ranges that share no byte and do not touch.
using ByteRanges = std::vector<ByteRange>;

// Every byte that the header, the tables that are not GPS tables and the values of
// their entries (a maker note among them) take, and the IFD1 thumbnail with
// with_thumbnail; each range cut at the block's end.
ByteRanges used_by_other_fields(const TiffView& tiff, const ExifLayout& layout,
                                bool with_thumbnail);

// The GPS tables and the values of their entries, cut at the block's end.
ByteRanges gps_fields(const TiffView& tiff, const ExifLayout& layout);

// Zeroes the bytes of doomed that no range of kept takes.
void zero_outside(TiffBytes* tiff, const ByteRanges& doomed, const ByteRanges& kept);
