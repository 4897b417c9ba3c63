// The region a crop keeps: read from the switch value, then placed on the iMCU grid
// of the image the transform makes.
#pragma once

#include <string>

#include "codec/jpeg.h"
#include "transformer/engine/transform.h"

// WxH+X+Y, WxH (from the top-left corner) or +X+Y (to the right and bottom edges),
// in pixels of the output's orientation.
struct CropRegion {
  bool sized;  // false for +X+Y
  JDIMENSION width, height;
  JDIMENSION x, y;
};

// Reads text into *region: digits only (no sign, no blank), 'x' or 'X' between W and
// H, W and H above 0, every number within JDIMENSION. False otherwise.
bool parse_crop_region(const char* text, CropRegion* region);

// Moves region's corner up and left onto frame's iMCU grid, grows the size by as
// much and cuts it at the frame's right and bottom edges, into request's crop
// fields. False, with request untouched, when the region starts outside the frame.
bool resolve_crop_region(const CropRegion& region, const TransformFrame& frame,
                         TransformRequest* request);

// Why resolve_crop_region refused the region typed as value, without program name
// or newline: "crop region 100x100+5000+0 starts outside the 4000x3000 image".
std::string crop_outside_message(const char* value, const TransformFrame& frame);
