/*
 * Turns the image size and sampling factors into block counts in two passes over the components.
 * The first checks the factors and finds the largest across and down, which fix the MCU size; the
 * second needs those maxima to derive each component's ratios and array sizes. Bad input leaves
 * through the library's error exit, so a returned layout is complete.
 */
#include "compressor/trellis/block_geometry.h"

namespace trellis {

namespace {

constexpr int kLargestFactor = 4;

JDIMENSION divide_up(JDIMENSION a, JDIMENSION b) { return (a + b - 1) / b; }

// Runs before a factor is used as a divisor, so the remainders and ratios worked out later never
// divide by zero.
void check_factors(j_compress_ptr cinfo, const jpeg_component_info& component) {
  if (component.h_samp_factor < 1 || component.h_samp_factor > kLargestFactor ||
      component.v_samp_factor < 1 || component.v_samp_factor > kLargestFactor)
    ERREXIT(cinfo, JERR_BAD_SAMPLING);
}

}  // namespace

BlockGeometry plan_block_geometry(j_compress_ptr cinfo) {
  // Checked first because the count bounds the index into layout, which holds MAX_COMPONENTS
  // entries.
  if (cinfo->num_components < 1 || cinfo->num_components > MAX_COMPONENTS)
    ERREXIT2(cinfo, JERR_COMPONENT_COUNT, cinfo->num_components, MAX_COMPONENTS);
  BlockGeometry geometry{};
  geometry.components = cinfo->num_components;
  geometry.max_h = geometry.max_v = 1;
  for (int c = 0; c < geometry.components; ++c) {
    const jpeg_component_info& component = cinfo->comp_info[c];
    check_factors(cinfo, component);
    if (component.h_samp_factor > geometry.max_h) geometry.max_h = component.h_samp_factor;
    if (component.v_samp_factor > geometry.max_v) geometry.max_v = component.v_samp_factor;
  }
  // JPEG_MAX_DIMENSION keeps every sum below from wrapping; the library refuses
  // larger frames with the same message.
  if (cinfo->image_width == 0 || cinfo->image_height == 0 ||
      cinfo->image_width > JPEG_MAX_DIMENSION || cinfo->image_height > JPEG_MAX_DIMENSION)
    ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, static_cast<unsigned>(JPEG_MAX_DIMENSION));
  const JDIMENSION mcu_width = geometry.max_h * kBlockSide;
  geometry.imcu_height = geometry.max_v * kBlockSide;
  geometry.mcus_per_row = divide_up(cinfo->image_width, mcu_width);
  geometry.imcu_rows = divide_up(cinfo->image_height, geometry.imcu_height);
  geometry.padded_width = geometry.mcus_per_row * mcu_width;
  for (int c = 0; c < geometry.components; ++c) {
    const jpeg_component_info& component = cinfo->comp_info[c];
    ComponentLayout& layout = geometry.layout[c];
    layout.h_factor = component.h_samp_factor;
    layout.v_factor = component.v_samp_factor;
    // Factors 4 and 2 give ratio 2; 3 and 2 leave a remainder and are refused.
    if (geometry.max_h % layout.h_factor != 0 || geometry.max_v % layout.v_factor != 0)
      ERREXIT(cinfo, JERR_FRACT_SAMPLE_NOTIMPL);
    layout.x_ratio = geometry.max_h / layout.h_factor;
    layout.y_ratio = geometry.max_v / layout.v_factor;
    // Width 100 with factors 2 and 1 has 16-column MCUs, 7 per row: the first component has 13
    // real blocks in an array 14 wide, the second 7 in 7.
    layout.width_in_blocks = divide_up(cinfo->image_width * layout.h_factor, mcu_width);
    layout.height_in_blocks =
        divide_up(cinfo->image_height * layout.v_factor, geometry.imcu_height);
    layout.array_width = geometry.mcus_per_row * layout.h_factor;
    layout.array_height = geometry.imcu_rows * layout.v_factor;
    layout.sample_width = layout.array_width * kBlockSide;
  }
  return geometry;
}

}  // namespace trellis
