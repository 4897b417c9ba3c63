#include "transformer/engine/transform.h"

#include <algorithm>
#include <utility>

#include "transformer/engine/block_geometry.h"
#include "transformer/engine/transform_engine_blocks.h"

namespace {

// What each kind does to the output geometry.
struct OutputResize {
  bool swap_axes;
  bool trim_columns;  // when trimming: the output's horizontal mirror has an edge strip
  bool trim_rows;     // likewise for the vertical mirror
};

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

// Kinds that cannot write the whole frame into the source arrays themselves. A crop
// always needs a workspace of its own size.
constexpr bool kNeedsWorkspace[] = {
    /* None */ false,
    /* FlipHorizontal */ false,
    /* FlipVertical */ true,
    /* Transpose */ true,
    /* Transverse */ true,
    /* Rotate90 */ true,
    /* Rotate180 */ true,
    /* Rotate270 */ true,
};

int kind_index(TransformKind kind) { return static_cast<int>(kind); }

const OutputResize& resize_of(TransformKind kind) { return kOutputResize[kind_index(kind)]; }

bool reduces_to_luminance(j_decompress_ptr source, const TransformRequest& request) {
  return request.to_grayscale && source->jpeg_color_space == JCS_YCbCr &&
         source->num_components == 3;
}

// The colour spaces force_grayscale converts; it refuses the others.
bool becomes_grayscale(j_decompress_ptr source, const TransformRequest& request) {
  return reduces_to_luminance(source, request) ||
         (request.to_grayscale && source->jpeg_color_space == JCS_GRAYSCALE &&
          source->num_components == 1);
}

struct Sampling {
  int h, v;
};

// The factors adjust_transform_output gives destination component ci.
Sampling output_sampling(j_decompress_ptr source, const TransformRequest& request, int ci) {
  if (becomes_grayscale(source, request)) return {1, 1};
  const jpeg_component_info& comp = source->comp_info[ci];
  if (resize_of(request.kind).swap_axes) return {comp.v_samp_factor, comp.h_samp_factor};
  return {comp.h_samp_factor, comp.v_samp_factor};
}

int carried_components(j_decompress_ptr source, const TransformRequest& request) {
  return reduces_to_luminance(source, request) ? 1 : source->num_components;
}

// An extent smaller than one iMCU is kept as it is rather than cut to nothing.
JDIMENSION trimmed_to_whole_imcus(JDIMENSION extent, JDIMENSION imcu) {
  JDIMENSION whole = extent / imcu;
  return whole > 0 ? whole * imcu : extent;
}

// How a crop meets the edge strips that a transform cannot move: it is cut out of
// the frame, the image the transform writes without it, so those strips follow the
// same rules. Without trimming, a crop that reaches the frame's right or bottom
// edge carries the strip there as the transform left it (in place on its mirrored
// axis); with trimming the frame already ends at the last whole iMCU, so the strip
// is gone and a crop reaching past it is cut there. A crop that ends inside the
// frame holds only exactly moved blocks, trimmed or not; where its right or bottom
// edge cuts through blocks, the output keeps them whole and shows only the pixels
// inside. The corner lies on the frame's iMCU grid, so every block of the crop is a
// block of the frame as it stands.
Placement placement_of(j_decompress_ptr source, const TransformRequest& request) {
  Placement placement{};
  placement.frame = transform_frame(source, request);
  placement.width = placement.frame.width;
  placement.height = placement.frame.height;
  if (request.crop) {
    placement.x = request.crop_x;
    placement.y = request.crop_y;
    placement.width = request.crop_width;
    placement.height = request.crop_height;
  }
  return placement;
}

bool lies_on_grid_inside(JDIMENSION start, JDIMENSION extent, JDIMENSION imcu,
                         JDIMENSION frame_extent) {
  return start % imcu == 0 && start < frame_extent && extent > 0 &&
         extent <= frame_extent - start;
}

// The block routines trust the crop to stay inside the source arrays.
void check_crop(j_decompress_ptr source, const Placement& placement) {
  const TransformFrame& frame = placement.frame;
  if (!lies_on_grid_inside(placement.x, placement.width, frame.imcu_width, frame.width) ||
      !lies_on_grid_inside(placement.y, placement.height, frame.imcu_height, frame.height))
    ERREXIT(source, JERR_BAD_CROP_SPEC);
}

// As large as the destination component will be: the crop, or the whole frame.
jvirt_barray_ptr request_workspace(j_decompress_ptr source, const Placement& placement,
                                   Sampling sampling) {
  JDIMENSION columns = padded_blocks(placement.width, sampling.h, placement.frame.imcu_width);
  JDIMENSION rows = padded_blocks(placement.height, sampling.v, placement.frame.imcu_height);
  return (*source->mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(source), JPOOL_IMAGE,
                                             FALSE, columns, rows, sampling.v);
}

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
  int table = destination->comp_info[0].quant_tbl_no;
  jpeg_set_colorspace(destination, JCS_GRAYSCALE);
  destination->comp_info[0].quant_tbl_no = table;
}

void transpose_quant_table(JQUANT_TBL* table) {
  for (int i = 0; i < DCTSIZE; ++i)
    for (int j = 0; j < i; ++j)
      std::swap(table->quantval[DCTSIZE * i + j], table->quantval[DCTSIZE * j + i]);
}

// The size follows from the placement.
void swap_output_axes(j_compress_ptr destination) {
  for (int ci = 0; ci < destination->num_components; ++ci) {
    jpeg_component_info& comp = destination->comp_info[ci];
    std::swap(comp.h_samp_factor, comp.v_samp_factor);
  }
  for (JQUANT_TBL* table : destination->quant_tbl_ptrs)
    if (table != nullptr) transpose_quant_table(table);
}

}  // namespace

TransformFrame transform_frame(j_decompress_ptr source, const TransformRequest& request) {
  int largest_h = 1, largest_v = 1;
  for (int ci = 0; ci < carried_components(source, request); ++ci) {
    Sampling sampling = output_sampling(source, request, ci);
    largest_h = std::max(largest_h, sampling.h);
    largest_v = std::max(largest_v, sampling.v);
  }
  TransformFrame frame{source->image_width, source->image_height,
                       DCTSIZE * static_cast<JDIMENSION>(largest_h),
                       DCTSIZE * static_cast<JDIMENSION>(largest_v)};
  const OutputResize& resize = resize_of(request.kind);
  if (resize.swap_axes) std::swap(frame.width, frame.height);
  // Trimming works on the output's axes, so it follows the swap.
  if (request.trim_edges) {
    if (resize.trim_columns) frame.width = trimmed_to_whole_imcus(frame.width, frame.imcu_width);
    if (resize.trim_rows) frame.height = trimmed_to_whole_imcus(frame.height, frame.imcu_height);
  }
  return frame;
}

void plan_transform_workspace(j_decompress_ptr source, TransformRequest* request) {
  request->component_count = carried_components(source, *request);
  request->workspace_arrays = nullptr;
  Placement placement = placement_of(source, *request);
  if (request->crop) check_crop(source, placement);
  if (!request->crop && !kNeedsWorkspace[kind_index(request->kind)]) return;
  auto* arrays = static_cast<jvirt_barray_ptr*>((*source->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(source), JPOOL_IMAGE,
      sizeof(jvirt_barray_ptr) * request->component_count));
  for (int ci = 0; ci < request->component_count; ++ci)
    arrays[ci] = request_workspace(source, placement, output_sampling(source, *request, ci));
  request->workspace_arrays = arrays;
}

jvirt_barray_ptr* adjust_transform_output(j_decompress_ptr source, j_compress_ptr destination,
                                          jvirt_barray_ptr* source_arrays,
                                          TransformRequest* request) {
  if (request->to_grayscale) force_grayscale(destination);
  if (resize_of(request->kind).swap_axes) swap_output_axes(destination);
  Placement placement = placement_of(source, *request);
  destination->image_width = placement.width;
  destination->image_height = placement.height;
  return request->workspace_arrays != nullptr ? request->workspace_arrays : source_arrays;
}

void execute_transform(j_decompress_ptr source, j_compress_ptr destination,
                       jvirt_barray_ptr* source_arrays, TransformRequest* request) {
  jvirt_barray_ptr* workspace = request->workspace_arrays;
  if (workspace == nullptr) {
    if (request->kind == TransformKind::FlipHorizontal)
      flip_blocks_in_place(source, destination, source_arrays);
    return;
  }
  Placement placement = placement_of(source, *request);
  if (resize_of(request->kind).swap_axes) {
    transpose_blocks(source, destination, placement, request->kind, source_arrays, workspace);
  } else {
    mirror_blocks(source, destination, placement, request->kind, source_arrays, workspace);
  }
}
