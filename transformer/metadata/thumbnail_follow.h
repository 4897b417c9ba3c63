// An EXIF thumbnail remade to show what the output shows: turned as the image,
// gray with it, and cut to the part of the image a crop keeps.
#pragma once

#include <cstddef>
#include <vector>

#include "codec/jpeg.h"
#include "transformer/engine/transform.h"

struct ThumbnailPlan {
  TransformKind kind = TransformKind::None;
  bool gray = false;
  bool crop = false;
  // The image's whole frame after the transform, and the region of it a crop keeps.
  JDIMENSION frame_width = 0, frame_height = 0;
  JDIMENSION x = 0, y = 0, width = 0, height = 0;
};

// The plan that makes a thumbnail follow the image's request, whose frame (the
// whole transformed image, before any crop) is frame.
ThumbnailPlan thumbnail_plan(const TransformRequest& request, const TransformFrame& frame);

// The thumbnail [bytes, bytes + size) made as plan says into *result, at most
// capacity bytes, its size in *width x *height: the turn lossless with its edges
// trimmed; the region of a crop scaled to the thumbnail, cut losslessly when its
// corner lies on the thumbnail's iMCU grid, otherwise encoded again from the
// turned thumbnail's pixels. False when it cannot be made or does not fit.
bool remake_thumbnail(const JOCTET* bytes, std::size_t size, const ThumbnailPlan& plan,
                      std::size_t capacity, std::vector<JOCTET>* result, JDIMENSION* width,
                      JDIMENSION* height);
