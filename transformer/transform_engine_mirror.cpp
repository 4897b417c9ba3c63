// The block routines that keep the axes: the two mirrors and the half turn.
#include "transformer/transform_engine_blocks.h"

extern "C" {
#include <jpegint.h>  // jcopy_block_row
}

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

// Fills one destination row from one source row: blocks below whole_width taken
// mirrored with `mirrored`, the right strip in place with `kept`.
void fill_row(JBLOCKROW in, JBLOCKROW out, const ComponentGeometry& g, BlockOperation mirrored,
              BlockOperation kept) {
  for (JDIMENSION bx = 0; bx < g.padded_width; ++bx) {
    if (bx < g.whole_width) {
      mirrored(in[g.whole_width - 1 - bx], out[bx]);
    } else {
      kept(in[bx], out[bx]);
    }
  }
}

// Every group of v destination rows comes from v source rows: mirrored inside the
// whole-iMCU rows, at the same place in the bottom strip.
template <typename FillMirroredRow, typename FillBottomRow>
void mirror_rows(j_decompress_ptr source, jvirt_barray_ptr in, jvirt_barray_ptr out,
                 const ComponentGeometry& g, FillMirroredRow fill_mirrored,
                 FillBottomRow fill_bottom) {
  for (JDIMENSION by0 = 0; by0 < g.padded_height; by0 += g.v) {
    JBLOCKARRAY out_rows = access_block_rows(source, out, by0, g.v, true);
    if (by0 < g.whole_height) {
      JBLOCKARRAY in_rows = access_block_rows(source, in, g.whole_height - by0 - g.v, g.v, false);
      for (JDIMENSION k = 0; k < g.v; ++k) fill_mirrored(in_rows[g.v - 1 - k], out_rows[k]);
    } else {
      JBLOCKARRAY in_rows = access_block_rows(source, in, by0, g.v, false);
      for (JDIMENSION k = 0; k < g.v; ++k) fill_bottom(in_rows[k], out_rows[k]);
    }
  }
}

}  // namespace

// In place: the right strip and the corner stay untouched.
void flip_blocks_horizontal(j_decompress_ptr source, j_compress_ptr destination,
                            jvirt_barray_ptr* source_arrays) {
  for (int ci = 0; ci < destination->num_components; ++ci) {
    ComponentGeometry g = destination_geometry(destination, ci);
    for (JDIMENSION by0 = 0; by0 < g.height_blocks; by0 += g.v) {
      JBLOCKARRAY rows = access_block_rows(source, source_arrays[ci], by0, g.v, true);
      for (JDIMENSION k = 0; k < g.v; ++k) mirror_row_in_place(rows[k], g.whole_width);
    }
  }
}

void flip_blocks_vertical(j_decompress_ptr source, j_compress_ptr destination,
                          jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays) {
  for (int ci = 0; ci < destination->num_components; ++ci) {
    ComponentGeometry g = destination_geometry(destination, ci);
    mirror_rows(
        source, source_arrays[ci], workspace_arrays[ci], g,
        [&g](JBLOCKROW in, JBLOCKROW out) {
          for (JDIMENSION bx = 0; bx < g.padded_width; ++bx)
            move_block<Negated::OddRows>(in[bx], out[bx]);
        },
        [&g](JBLOCKROW in, JBLOCKROW out) { jcopy_block_row(in, out, g.width_blocks); });
  }
}

void rotate_blocks_180(j_decompress_ptr source, j_compress_ptr destination,
                       jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays) {
  for (int ci = 0; ci < destination->num_components; ++ci) {
    ComponentGeometry g = destination_geometry(destination, ci);
    mirror_rows(
        source, source_arrays[ci], workspace_arrays[ci], g,
        [&g](JBLOCKROW in, JBLOCKROW out) {
          fill_row(in, out, g, move_block<Negated::Both>, move_block<Negated::OddRows>);
        },
        [&g](JBLOCKROW in, JBLOCKROW out) {
          fill_row(in, out, g, move_block<Negated::OddColumns>, move_block<Negated::None>);
        });
  }
}
