// An EXIF thumbnail, a small JPEG file held in memory, carried through the
// transform engine as a whole file is, without its markers, or cut to a region.
#pragma once

#include <cstddef>
#include <vector>

#include "codec/jpeg.h"
#include "transformer/engine/transform.h"
#include "transformer/metadata/thumbnail_codecs.h"

// Transforms the JPEG file [bytes, bytes + size) as request says (kind, trim,
// grayscale, crop) into *result, baseline with optimized Huffman tables. False,
// with *result empty, when the output would be longer than capacity, the image is
// larger than kMaxThumbnailPixels, or the library refused or warned about it.
bool transform_thumbnail(const JOCTET* bytes, std::size_t size, TransformRequest request,
                         std::size_t capacity, std::vector<JOCTET>* result);

// The frame request gives the JPEG file [bytes, bytes + size), from its header
// alone; false when the library refuses the header or the size.
bool thumbnail_frame(const JOCTET* bytes, std::size_t size, TransformRequest request,
                     TransformFrame* frame);

// The region [x, x + width) x [y, y + height) of the JPEG file [bytes, bytes + size),
// decoded and encoded again with the file's own sampling and quantisation tables,
// into *result as transform_thumbnail writes it.
bool recode_thumbnail_region(const JOCTET* bytes, std::size_t size, JDIMENSION x, JDIMENSION y,
                             JDIMENSION width, JDIMENSION height, std::size_t capacity,
                             std::vector<JOCTET>* result);
