/*
 * Plans, sizes and dispatches lossless JPEG transforms, which rearrange DCT coefficient blocks
 * instead of decoding pixels. The TransformRequest carries state between the steps:
 * plan_transform_workspace records the component count and the workspace arrays,
 * adjust_transform_output reshapes the destination and returns the arrays to encode, and
 * execute_transform fills them through the block routines. Those routines call
 * destination_geometry for their loop bounds, so they depend on the sizes that
 * jpeg_write_coefficients computes from the adjusted destination. Two tables indexed by transform
 * kind hold what differs between kinds, and their rows must stay in the order of TransformKind.
 */
#include "transformer/transform.h"

#include <utility>

#include "transformer/transform_engine_blocks.h"

extern "C" {
#include <jpegint.h>  // jround_up
}

namespace {

// What each kind does to the output geometry.
struct OutputResize {
  bool swap_axes;
  bool trim_columns;  // when trimming: the output's horizontal mirror has an edge strip
  bool trim_rows;     // likewise for the vertical mirror
};

// The trim flags match the mirrors of the block routines: a partial iMCU at the right or bottom
// edge cannot move to the opposite edge, so only a mirrored axis needs trimming. Transpose mirrors
// neither axis and trims nothing.
constexpr OutputResize kOutputResize[] = {
    /* None */ {false, false, false},
    /* FlipHorizontal */ {false, true, false},
    /* FlipVertical */ {false, false, true},
    /* Transpose */ {true, false, false},
    /* Transverse */ {true, true, true},
    /* Rotate90 */ {true, true, false},
    /* Rotate180 */ {false, true, true},
    /* Rotate270 */ {true, false, true},
};

enum class WorkspaceShape { None, SameAxes, SwappedAxes };

// FlipHorizontal swaps blocks within a row of the source arrays and so needs no second array. The
// other moving kinds read rows they have not yet written, or columns, and need a separate target.
constexpr WorkspaceShape kWorkspaceShape[] = {
    /* None */ WorkspaceShape::None,
    /* FlipHorizontal */ WorkspaceShape::None,
    /* FlipVertical */ WorkspaceShape::SameAxes,
    /* Transpose */ WorkspaceShape::SwappedAxes,
    /* Transverse */ WorkspaceShape::SwappedAxes,
    /* Rotate90 */ WorkspaceShape::SwappedAxes,
    /* Rotate180 */ WorkspaceShape::SameAxes,
    /* Rotate270 */ WorkspaceShape::SwappedAxes,
};

int kind_index(TransformKind kind) { return static_cast<int>(kind); }

// When this holds, workspaces are planned for component 0 alone, matching the single component
// force_grayscale leaves. Other colour spaces keep their full count here and are judged later by
// force_grayscale.
bool reduces_to_luminance(j_decompress_ptr source, const TransformRequest& request) {
  return request.to_grayscale && source->jpeg_color_space == JCS_YCbCr &&
         source->num_components == 3;
}

// Rounded up to whole sampling groups, so the block routines never test bounds.
jvirt_barray_ptr request_workspace(j_decompress_ptr source, const jpeg_component_info& comp,
                                   WorkspaceShape shape) {
  JDIMENSION columns = jround_up(comp.width_in_blocks, comp.h_samp_factor);
  JDIMENSION rows = jround_up(comp.height_in_blocks, comp.v_samp_factor);
  JDIMENSION max_access = comp.v_samp_factor;
  // A source of 25 by 10 blocks with factors 2x1 pads to 26 by 10, and the swapped workspace is 10
  // columns by 26 rows. Its rows are accessed two at a time, because the source's h factor becomes
  // the destination's v factor.
  if (shape == WorkspaceShape::SwappedAxes) {
    std::swap(columns, rows);
    max_access = comp.h_samp_factor;
  }
  return (*source->mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(source), JPOOL_IMAGE,
                                             FALSE, columns, rows, max_access);
}

// Equal factors pass. With component 0 at 1x1 beside another at 2x1, a 160-pixel-wide image gives
// component 0 only 10 blocks per row, where a grayscale image needs 20.
bool component_zero_is_finest(j_compress_ptr destination) {
  const jpeg_component_info& luminance = destination->comp_info[0];
  for (int ci = 1; ci < destination->num_components; ++ci) {
    const jpeg_component_info& comp = destination->comp_info[ci];
    if (comp.h_samp_factor > luminance.h_samp_factor ||
        comp.v_samp_factor > luminance.v_samp_factor)
      return false;
  }
  return true;
}

// Keeps component 0 alone. A component 0 sampled more coarsely than another one has
// fewer blocks than a one-component image of the same size needs, so it is refused
// like any other colour space that cannot be reduced.
void force_grayscale(j_compress_ptr destination) {
  bool convertible =
      (destination->jpeg_color_space == JCS_YCbCr && destination->num_components == 3) ||
      (destination->jpeg_color_space == JCS_GRAYSCALE && destination->num_components == 1);
  if (!convertible || !component_zero_is_finest(destination))
    ERREXIT(destination, JERR_CONVERSION_NOTIMPL);
  // jpeg_set_colorspace resets the component's table number, so the one its coefficients were
  // quantized with is saved and put back.
  int table = destination->comp_info[0].quant_tbl_no;
  jpeg_set_colorspace(destination, JCS_GRAYSCALE);
  destination->comp_info[0].quant_tbl_no = table;
}

void transpose_quant_table(JQUANT_TBL* table) {
  // Visiting only j < i swaps each pair once; a full loop would swap every pair back.
  for (int i = 0; i < DCTSIZE; ++i)
    for (int j = 0; j < i; ++j)
      std::swap(table->quantval[DCTSIZE * i + j], table->quantval[DCTSIZE * j + i]);
}

void swap_output_axes(j_compress_ptr destination) {
  std::swap(destination->image_width, destination->image_height);
  for (int ci = 0; ci < destination->num_components; ++ci) {
    jpeg_component_info& comp = destination->comp_info[ci];
    std::swap(comp.h_samp_factor, comp.v_samp_factor);
  }
  // A coefficient that moves from (r, c) to (c, r) must keep its quantization step. Looping over
  // the tables rather than the components transposes a table shared by two components once, not
  // twice.
  for (JQUANT_TBL* table : destination->quant_tbl_ptrs)
    if (table != nullptr) transpose_quant_table(table);
}

// The library computes its own maximum only in jpeg_write_coefficients.
int largest_factor(j_compress_ptr destination, int jpeg_component_info::*factor) {
  int largest = 1;
  for (int ci = 0; ci < destination->num_components; ++ci)
    if (destination->comp_info[ci].*factor > largest) largest = destination->comp_info[ci].*factor;
  return largest;
}

// An extent smaller than one iMCU is kept as it is rather than cut to nothing.
void trim_to_whole_imcus(JDIMENSION* extent, int largest) {
  // With a largest factor of 2 an iMCU spans 16 pixels, so an extent of 227 becomes 224, while an
  // extent of 10 stays 10.
  JDIMENSION imcu = DCTSIZE * static_cast<JDIMENSION>(largest);
  JDIMENSION whole = *extent / imcu;
  if (whole > 0) *extent = whole * imcu;
}

void trim_to_whole_mcu_columns(j_compress_ptr destination) {
  trim_to_whole_imcus(&destination->image_width,
                      largest_factor(destination, &jpeg_component_info::h_samp_factor));
}

void trim_to_whole_mcu_rows(j_compress_ptr destination) {
  trim_to_whole_imcus(&destination->image_height,
                      largest_factor(destination, &jpeg_component_info::v_samp_factor));
}

}  // namespace

ComponentGeometry destination_geometry(j_compress_ptr destination, int ci) {
  const jpeg_component_info& comp = destination->comp_info[ci];
  ComponentGeometry geometry;
  geometry.h = comp.h_samp_factor;
  geometry.v = comp.v_samp_factor;
  geometry.width_blocks = comp.width_in_blocks;
  geometry.height_blocks = comp.height_in_blocks;
  JDIMENSION imcu_width = DCTSIZE * destination->max_h_samp_factor;
  JDIMENSION imcu_height = DCTSIZE * destination->max_v_samp_factor;
  // Dividing before multiplying counts whole iMCUs only: width 250 with both factors 2 gives 15 *
  // 2 = 30 blocks, where multiplying first would give 31 and cut into the partial iMCU.
  geometry.whole_width = destination->image_width / imcu_width * geometry.h;
  geometry.whole_height = destination->image_height / imcu_height * geometry.v;
  geometry.padded_width = jround_up(geometry.width_blocks, geometry.h);
  geometry.padded_height = jround_up(geometry.height_blocks, geometry.v);
  return geometry;
}

void plan_transform_workspace(j_decompress_ptr source, TransformRequest* request) {
  request->component_count = reduces_to_luminance(source, *request) ? 1 : source->num_components;
  // Null means the transform needs no workspace, which adjust_transform_output relies on when it
  // picks the arrays to encode.
  request->workspace_arrays = nullptr;
  WorkspaceShape shape = kWorkspaceShape[kind_index(request->kind)];
  if (shape == WorkspaceShape::None) return;
  auto* arrays = static_cast<jvirt_barray_ptr*>((*source->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(source), JPOOL_IMAGE,
      sizeof(jvirt_barray_ptr) * request->component_count));
  for (int ci = 0; ci < request->component_count; ++ci)
    arrays[ci] = request_workspace(source, source->comp_info[ci], shape);
  request->workspace_arrays = arrays;
}

jvirt_barray_ptr* adjust_transform_output(j_decompress_ptr, j_compress_ptr destination,
                                          jvirt_barray_ptr* source_arrays,
                                          TransformRequest* request) {
  // Grayscale comes first because it resets the remaining component to 1x1, which shrinks the iMCU
  // used for trimming: width 234 is then cut to 232 rather than 224.
  if (request->to_grayscale) force_grayscale(destination);
  const OutputResize& resize = kOutputResize[kind_index(request->kind)];
  // Trimming works on the output's axes, so it follows the swap.
  if (resize.swap_axes) swap_output_axes(destination);
  if (request->trim_edges) {
    if (resize.trim_columns) trim_to_whole_mcu_columns(destination);
    if (resize.trim_rows) trim_to_whole_mcu_rows(destination);
  }
  // A workspace returned here is still unfilled; execute_transform writes its blocks before
  // jpeg_finish_compress encodes them.
  return request->workspace_arrays != nullptr ? request->workspace_arrays : source_arrays;
}

void execute_transform(j_decompress_ptr source, j_compress_ptr destination,
                       jvirt_barray_ptr* source_arrays, TransformRequest* request) {
  jvirt_barray_ptr* workspace = request->workspace_arrays;
  switch (request->kind) {
    case TransformKind::None: break;
    // This kind changes the source arrays themselves, so a second run would undo the mirror.
    case TransformKind::FlipHorizontal:
      flip_blocks_horizontal(source, destination, source_arrays);
      break;
    case TransformKind::FlipVertical:
      flip_blocks_vertical(source, destination, source_arrays, workspace);
      break;
    case TransformKind::Transpose:
      transpose_blocks(source, destination, source_arrays, workspace);
      break;
    case TransformKind::Transverse:
      transverse_blocks(source, destination, source_arrays, workspace);
      break;
    case TransformKind::Rotate90:
      rotate_blocks_90(source, destination, source_arrays, workspace);
      break;
    case TransformKind::Rotate180:
      rotate_blocks_180(source, destination, source_arrays, workspace);
      break;
    case TransformKind::Rotate270:
      rotate_blocks_270(source, destination, source_arrays, workspace);
      break;
  }
}
