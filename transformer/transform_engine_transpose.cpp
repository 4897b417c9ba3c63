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

// The source column that destination row `by` reads.
JDIMENSION source_column_of(JDIMENSION by, const ComponentGeometry& g,
                            const TransposeMoves& moves) {
  return by < g.whole_height && moves.mirrors_rows ? g.whole_height - 1 - by : by;
}

// Destination rows in groups of v, each group against the h source rows of every h
// destination columns: one iMCU strip of either array at a time. A source strip
// serves the whole group, so beyond the memory limit the source is read back from
// its temporary file once per group rather than once per row. While a block is
// moved, the one the next group reads from the same source row is brought into the
// cache: the rows lie far apart, which the processor cannot foresee.
void transpose_component(j_decompress_ptr source, jvirt_barray_ptr in, jvirt_barray_ptr out,
                         const ComponentGeometry& g, const TransposeMoves& moves) {
  for (JDIMENSION by0 = 0; by0 < g.padded_height; by0 += g.v) {
    JBLOCKARRAY out_rows = access_block_rows(source, out, by0, g.v, true);
    for (JDIMENSION bx0 = 0; bx0 < g.padded_width; bx0 += g.h) {
      bool whole_columns = bx0 < g.whole_width;
      bool reversed = whole_columns && moves.mirrors_columns;
      JDIMENSION first_row = reversed ? g.whole_width - bx0 - g.h : bx0;
      JBLOCKARRAY in_rows = access_block_rows(source, in, first_row, g.h, false);
      for (JDIMENSION k = 0; k < g.v; ++k) {
        JDIMENSION by = by0 + k;
        bool whole_row = by < g.whole_height;
        BlockOperation move = whole_row ? (whole_columns ? moves.whole : moves.right_strip)
                                        : (whole_columns ? moves.bottom_strip : moves.corner);
        JDIMENSION column = source_column_of(by, g, moves);
        JDIMENSION next_column =
            by + g.v < g.padded_height ? source_column_of(by + g.v, g, moves) : column;
        for (JDIMENSION j = 0; j < g.h; ++j) {
          JBLOCKROW row = in_rows[reversed ? g.h - 1 - j : j];
          __builtin_prefetch(row[next_column]);
          __builtin_prefetch(row[next_column] + DCTSIZE2 / 2);
          move(row[column], out_rows[k][bx0 + j]);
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
