// The block routines that keep the axes: the copy, the two mirrors and the half turn.
#include <algorithm>

#include "transformer/engine/transform_engine_blocks.h"

namespace {

// Mirrors blocks 0..whole_width-1 of one row in place; a middle block is its own
// partner and changes sign only once.
void mirror_row_in_place(JBLOCKROW row, JDIMENSION whole_width) {
  for (JDIMENSION bx = 0; 2 * bx < whole_width; ++bx) {
    JCOEF* left = row[bx];
    JCOEF* right = row[whole_width - 1 - bx];
    if (left == right) {
      move_block<Negated::OddColumns>(left, left);
      continue;
    }
    JBLOCK kept;
    move_block<Negated::None>(left, kept);
    move_block<Negated::OddColumns>(right, left);
    move_block<Negated::OddColumns>(kept, right);
  }
}

// The kinds that keep the axes.
constexpr FrameMoves kCopy = {
    false, false, move_block<Negated::None>, move_block<Negated::None>,
    move_block<Negated::None>, move_block<Negated::None>};
constexpr FrameMoves kFlipHorizontal = {
    true, false, move_block<Negated::OddColumns>, move_block<Negated::None>,
    move_block<Negated::OddColumns>, move_block<Negated::None>};
constexpr FrameMoves kFlipVertical = {
    false, true, move_block<Negated::OddRows>, move_block<Negated::OddRows>,
    move_block<Negated::None>, move_block<Negated::None>};
constexpr FrameMoves kRotate180 = {
    true, true, move_block<Negated::Both>, move_block<Negated::OddRows>,
    move_block<Negated::OddColumns>, move_block<Negated::None>};

const FrameMoves& mirror_moves_of(TransformKind kind) {
  switch (kind) {
    case TransformKind::FlipHorizontal: return kFlipHorizontal;
    case TransformKind::FlipVertical: return kFlipVertical;
    case TransformKind::Rotate180: return kRotate180;
    default: return kCopy;  // None; the kinds that swap the axes never come here
  }
}

// One destination row from one source row: the columns that lie in the frame's
// whole-iMCU columns with `whole`, reversed when the kind mirrors them, the rest
// (the right strip) in place with `strip`.
void fill_row(JBLOCKROW in, JBLOCKROW out, const ComponentGeometry& g, bool mirrored,
              BlockOperation whole, BlockOperation strip) {
  JDIMENSION split =
      g.whole_width > g.offset_x ? std::min(g.whole_width - g.offset_x, g.padded_width) : 0;
  for (JDIMENSION bx = 0; bx < split; ++bx) {
    JDIMENSION column = g.offset_x + bx;
    whole(in[mirrored ? g.whole_width - 1 - column : column], out[bx]);
  }
  for (JDIMENSION bx = split; bx < g.padded_width; ++bx) strip(in[g.offset_x + bx], out[bx]);
}

// Every group of v destination rows comes from v source rows: reversed inside the
// whole-iMCU rows when the kind mirrors them, at the same place otherwise.
void mirror_component(j_decompress_ptr source, jvirt_barray_ptr in, jvirt_barray_ptr out,
                      const ComponentGeometry& g, const FrameMoves& moves) {
  for (JDIMENSION by0 = 0; by0 < g.padded_height; by0 += g.v) {
    JDIMENSION row = g.offset_y + by0;
    bool whole_rows = row < g.whole_height;
    bool reversed = whole_rows && moves.mirrors_rows;
    JBLOCKARRAY out_rows = access_block_rows(source, out, by0, g.v, true);
    JBLOCKARRAY in_rows =
        access_block_rows(source, in, reversed ? g.whole_height - row - g.v : row, g.v, false);
    BlockOperation whole = whole_rows ? moves.whole : moves.bottom_strip;
    BlockOperation strip = whole_rows ? moves.right_strip : moves.corner;
    for (JDIMENSION k = 0; k < g.v; ++k)
      fill_row(in_rows[reversed ? g.v - 1 - k : k], out_rows[k], g, moves.mirrors_columns, whole,
               strip);
  }
}

}  // namespace

// The right strip and the corner stay untouched.
void flip_blocks_in_place(j_decompress_ptr source, j_compress_ptr destination,
                          jvirt_barray_ptr* source_arrays) {
  Placement whole_frame{};
  whole_frame.frame.width = destination->image_width;
  whole_frame.frame.height = destination->image_height;
  for (int ci = 0; ci < destination->num_components; ++ci) {
    ComponentGeometry g = destination_geometry(destination, whole_frame, ci);
    for (JDIMENSION by0 = 0; by0 < g.height_blocks; by0 += g.v) {
      JBLOCKARRAY rows = access_block_rows(source, source_arrays[ci], by0, g.v, true);
      for (JDIMENSION k = 0; k < g.v; ++k) mirror_row_in_place(rows[k], g.whole_width);
    }
  }
}

void mirror_blocks(j_decompress_ptr source, j_compress_ptr destination,
                   const Placement& placement, TransformKind kind,
                   jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays) {
  const FrameMoves& moves = mirror_moves_of(kind);
  for (int ci = 0; ci < destination->num_components; ++ci)
    mirror_component(source, source_arrays[ci], workspace_arrays[ci],
                     destination_geometry(destination, placement, ci), moves);
}
