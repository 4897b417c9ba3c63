/*
 * Converts pixel extents into block counts per component, from bare numbers or from a destination
 * whose component sizes are already set.
 */
#include "transformer/engine/block_geometry.h"

JDIMENSION padded_blocks(JDIMENSION pixels, int factor, JDIMENSION imcu) {
  // With 100 pixels, factor 2 and an iMCU of 16, 200 / 16 rounds up to 13 blocks, then to 14 for
  // whole groups of 2.
  long blocks = divide_rounding_up(static_cast<long>(pixels) * factor, static_cast<long>(imcu));
  return static_cast<JDIMENSION>(round_up_to_multiple(blocks, factor));
}

ComponentGeometry destination_geometry(j_compress_ptr destination, const Placement& placement,
                                       int ci) {
  const jpeg_component_info& comp = destination->comp_info[ci];
  ComponentGeometry geometry;
  geometry.h = comp.h_samp_factor;
  geometry.v = comp.v_samp_factor;
  geometry.width_blocks = comp.width_in_blocks;
  geometry.height_blocks = comp.height_in_blocks;
  JDIMENSION imcu_width = DCTSIZE * destination->max_h_samp_factor;
  JDIMENSION imcu_height = DCTSIZE * destination->max_v_samp_factor;
  // Dividing before multiplying drops any partial iMCU: a frame 100 wide with 16-pixel iMCUs and h
  // 2 has whole_width 12.
  geometry.offset_x = placement.x / imcu_width * geometry.h;
  geometry.offset_y = placement.y / imcu_height * geometry.v;
  geometry.whole_width = placement.frame.width / imcu_width * geometry.h;
  geometry.whole_height = placement.frame.height / imcu_height * geometry.v;
  geometry.padded_width =
      static_cast<JDIMENSION>(round_up_to_multiple(geometry.width_blocks, geometry.h));
  geometry.padded_height =
      static_cast<JDIMENSION>(round_up_to_multiple(geometry.height_blocks, geometry.v));
  return geometry;
}
