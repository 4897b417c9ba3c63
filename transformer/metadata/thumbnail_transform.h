// An EXIF thumbnail, a small JPEG file held in memory, carried through the
// transform engine as a whole file is, without its markers.
#pragma once

#include <cstddef>
#include <vector>

#include "codec/jpeg.h"
#include "transformer/engine/transform.h"

// Real thumbnails are a few hundred pixels wide; a larger claim would only cost
// memory and time.
constexpr unsigned long kMaxThumbnailPixels = 1UL << 20;

// Transforms the JPEG file [bytes, bytes + size) as request says (kind, trim,
// grayscale) into *result, baseline with optimized Huffman tables. False, with
// *result empty, when the output would be longer than capacity, the image is
// larger than kMaxThumbnailPixels, or the library refused or warned about it.
bool transform_thumbnail(const JOCTET* bytes, std::size_t size, TransformRequest request,
                         std::size_t capacity, std::vector<JOCTET>* result);
