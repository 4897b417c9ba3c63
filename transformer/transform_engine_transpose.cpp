// The block routines that swap the axes: a destination row is a source column.
#include "transformer/transform_engine_blocks.h"

namespace {

// How one transposing kind fills each part of the destination. The mirrors act
// only inside the whole-iMCU extent; the edge strips keep their place.
struct TransposeMoves {
  bool mirrors_columns;  // whole-iMCU destination columns come from reversed source rows
  bool mirrors_rows;     // whole-iMCU destination rows come from reversed source columns
  BlockOperation whole;         // bx < W, by < H
  BlockOperation right_strip;   // bx >= W, by < H
  BlockOperation bottom_strip;  // bx < W, by >= H
  BlockOperation corner;        // bx >= W, by >= H
};

constexpr TransposeMoves kTranspose = {
    false, false, transpose_block<Negated::None>, transpose_block<Negated::None>,
    transpose_block<Negated::None>, transpose_block<Negated::None>};
constexpr TransposeMoves kTransverse = {
    true, true, transpose_block<Negated::Both>, transpose_block<Negated::OddRows>,
    transpose_block<Negated::OddColumns>, transpose_block<Negated::None>};
constexpr TransposeMoves kRotate90 = {
    true, false, transpose_block<Negated::OddColumns>, transpose_block<Negated::None>,
    transpose_block<Negated::OddColumns>, transpose_block<Negated::None>};
constexpr TransposeMoves kRotate270 = {
    false, true, transpose_block<Negated::OddRows>, transpose_block<Negated::OddRows>,
    transpose_block<Negated::None>, transpose_block<Negated::None>};

// Destination rows in groups of v; for every h destination columns the h source rows
// they come from are fetched, again for each destination row, so that no more than
// one iMCU strip of either array is needed at a time.
void transpose_component(j_decompress_ptr source, jvirt_barray_ptr in, jvirt_barray_ptr out,
                         const ComponentGeometry& g, const TransposeMoves& moves) {
  for (JDIMENSION by0 = 0; by0 < g.padded_height; by0 += g.v) {
    JBLOCKARRAY out_rows = access_block_rows(source, out, by0, g.v, true);
    for (JDIMENSION k = 0; k < g.v; ++k) {
      JDIMENSION by = by0 + k;
      bool whole_row = by < g.whole_height;
      JDIMENSION source_column = whole_row && moves.mirrors_rows ? g.whole_height - 1 - by : by;
      JBLOCKROW out_row = out_rows[k];
      for (JDIMENSION bx0 = 0; bx0 < g.padded_width; bx0 += g.h) {
        bool whole_columns = bx0 < g.whole_width;
        BlockOperation move = whole_row ? (whole_columns ? moves.whole : moves.right_strip)
                                        : (whole_columns ? moves.bottom_strip : moves.corner);
        if (whole_columns && moves.mirrors_columns) {
          JBLOCKARRAY in_rows =
              access_block_rows(source, in, g.whole_width - bx0 - g.h, g.h, false);
          for (JDIMENSION j = 0; j < g.h; ++j)
            move(in_rows[g.h - 1 - j][source_column], out_row[bx0 + j]);
        } else {
          JBLOCKARRAY in_rows = access_block_rows(source, in, bx0, g.h, false);
          for (JDIMENSION j = 0; j < g.h; ++j) move(in_rows[j][source_column], out_row[bx0 + j]);
        }
      }
    }
  }
}

void transpose_all(j_decompress_ptr source, j_compress_ptr destination,
                   jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays,
                   const TransposeMoves& moves) {
  for (int ci = 0; ci < destination->num_components; ++ci)
    transpose_component(source, source_arrays[ci], workspace_arrays[ci],
                        destination_geometry(destination, ci), moves);
}

}  // namespace

void transpose_blocks(j_decompress_ptr source, j_compress_ptr destination,
                      jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays) {
  transpose_all(source, destination, source_arrays, workspace_arrays, kTranspose);
}

void transverse_blocks(j_decompress_ptr source, j_compress_ptr destination,
                       jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays) {
  transpose_all(source, destination, source_arrays, workspace_arrays, kTransverse);
}

void rotate_blocks_90(j_decompress_ptr source, j_compress_ptr destination,
                      jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays) {
  transpose_all(source, destination, source_arrays, workspace_arrays, kRotate90);
}

void rotate_blocks_270(j_decompress_ptr source, j_compress_ptr destination,
                       jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays) {
  transpose_all(source, destination, source_arrays, workspace_arrays, kRotate270);
}
