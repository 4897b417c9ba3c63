// The block layout of a file the trellis quantiser writes: each component's sampling
// ratios and block counts, worked out as the library works them out for the frame,
// so that the arrays can be requested before it has seen the image.
#pragma once

#include "codec/jpeg.h"

namespace trellis {

constexpr int kBlockSide = DCTSIZE;
constexpr int kBlockSamples = DCTSIZE2;

struct ComponentLayout {
  int h_factor, v_factor;
  int x_ratio, y_ratio;        // image pixels per component sample, across and down
  JDIMENSION width_in_blocks;  // blocks that hold image samples
  JDIMENSION height_in_blocks;
  JDIMENSION array_width;  // whole MCU columns and iMCU rows of blocks
  JDIMENSION array_height;
  JDIMENSION sample_width;  // array_width in samples
};

struct BlockGeometry {
  int components;
  int max_h, max_v;
  JDIMENSION mcus_per_row;
  JDIMENSION imcu_rows;
  JDIMENSION imcu_height;   // image rows per iMCU row
  JDIMENSION padded_width;  // image columns up to whole MCUs
  ComponentLayout layout[MAX_COMPONENTS];
};

// The layout of cinfo's frame. Ends the cycle through the library's messages on
// sampling factors outside 1..4 and on ratios the quantiser's own down-sampling
// cannot make (fractions), as the library's compressor does.
BlockGeometry plan_block_geometry(j_compress_ptr cinfo);

}  // namespace trellis
