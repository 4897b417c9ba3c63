// Where the transformed image lies in blocks: the placement of the destination in
// the transformed frame, and each destination component's extent, for the block
// routines and the workspace they write into.
#pragma once

#include "codec/jpeg.h"
#include "transformer/engine/transform.h"

// Where the destination lies in the transformed image, in pixels: the whole frame,
// or a crop with its corner on the frame's iMCU grid.
struct Placement {
  TransformFrame frame;
  JDIMENSION x, y;
  JDIMENSION width, height;
};

// One destination component, in blocks, after jpeg_write_coefficients fixed it.
// Destination block (bx, by) is block (X + bx, Y + by) of the transformed image.
struct ComponentGeometry {
  JDIMENSION h, v;                         // sampling factors
  JDIMENSION width_blocks, height_blocks;  // WB, HB
  JDIMENSION offset_x, offset_y;           // X, Y: whole sampling groups
  JDIMENSION whole_width, whole_height;    // W, H: the frame's extent made of whole iMCUs
  JDIMENSION padded_width, padded_height;  // WB, HB rounded up to whole h, v groups
};

// a / b, rounded up; b > 0.
constexpr long divide_rounding_up(long a, long b) { return (a + b - 1) / b; }

// a rounded up to a multiple of b; b > 0.
constexpr long round_up_to_multiple(long a, long b) { return divide_rounding_up(a, b) * b; }

// The library's size of a component of pixels across a frame of imcu pixels an
// iMCU, sampled factor times, in blocks rounded up to whole sampling groups, so that
// the block routines never test bounds.
JDIMENSION padded_blocks(JDIMENSION pixels, int factor, JDIMENSION imcu);

// Destination component ci's extent in blocks and its place in the transformed image.
ComponentGeometry destination_geometry(j_compress_ptr destination, const Placement& placement,
                                       int ci);
