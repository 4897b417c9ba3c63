// The block routines that swap the axes: a destination row is a source column.
#include "transformer/engine/transform_engine_blocks.h"

namespace {

// The kinds that swap the axes.
constexpr FrameMoves kTranspose = {
    false, false, transpose_block<Negated::None>, transpose_block<Negated::None>,
    transpose_block<Negated::None>, transpose_block<Negated::None>};
constexpr FrameMoves kTransverse = {
    true, true, transpose_block<Negated::Both>, transpose_block<Negated::OddRows>,
    transpose_block<Negated::OddColumns>, transpose_block<Negated::None>};
constexpr FrameMoves kRotate90 = {
    true, false, transpose_block<Negated::OddColumns>, transpose_block<Negated::None>,
    transpose_block<Negated::OddColumns>, transpose_block<Negated::None>};
constexpr FrameMoves kRotate270 = {
    false, true, transpose_block<Negated::OddRows>, transpose_block<Negated::OddRows>,
    transpose_block<Negated::None>, transpose_block<Negated::None>};

const FrameMoves& transpose_moves_of(TransformKind kind) {
  switch (kind) {
    case TransformKind::Transverse: return kTransverse;
    case TransformKind::Rotate90: return kRotate90;
    case TransformKind::Rotate270: return kRotate270;
    default: return kTranspose;  // the kinds that keep the axes never come here
  }
}

// The source column that frame row `row` reads.
JDIMENSION source_column_of(JDIMENSION row, const ComponentGeometry& g,
                            const FrameMoves& moves) {
  return row < g.whole_height && moves.mirrors_rows ? g.whole_height - 1 - row : row;
}

// Destination rows in groups of v, each group against the h source rows of every h
// destination columns: one iMCU strip of either array at a time. A source strip
// serves the whole group, so beyond the memory limit the source is read back from
// its temporary file once per group rather than once per row. While a block is
// moved, the one the next group reads from the same source row is brought into the
// cache: the rows lie far apart, which the processor cannot foresee.
void transpose_component(j_decompress_ptr source, jvirt_barray_ptr in, jvirt_barray_ptr out,
                         const ComponentGeometry& g, const FrameMoves& moves) {
  for (JDIMENSION by0 = 0; by0 < g.padded_height; by0 += g.v) {
    JBLOCKARRAY out_rows = access_block_rows(source, out, by0, g.v, true);
    for (JDIMENSION bx0 = 0; bx0 < g.padded_width; bx0 += g.h) {
      JDIMENSION frame_column = g.offset_x + bx0;
      bool whole_columns = frame_column < g.whole_width;
      bool reversed = whole_columns && moves.mirrors_columns;
      JDIMENSION first_row = reversed ? g.whole_width - frame_column - g.h : frame_column;
      JBLOCKARRAY in_rows = access_block_rows(source, in, first_row, g.h, false);
      for (JDIMENSION k = 0; k < g.v; ++k) {
        JDIMENSION by = by0 + k;
        JDIMENSION frame_row = g.offset_y + by;
        bool whole_row = frame_row < g.whole_height;
        BlockOperation move = whole_row ? (whole_columns ? moves.whole : moves.right_strip)
                                        : (whole_columns ? moves.bottom_strip : moves.corner);
        JDIMENSION column = source_column_of(frame_row, g, moves);
        JDIMENSION next_column =
            by + g.v < g.padded_height ? source_column_of(frame_row + g.v, g, moves) : column;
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

}  // namespace

void transpose_blocks(j_decompress_ptr source, j_compress_ptr destination,
                      const Placement& placement, TransformKind kind,
                      jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays) {
  const FrameMoves& moves = transpose_moves_of(kind);
  for (int ci = 0; ci < destination->num_components; ++ci)
    transpose_component(source, source_arrays[ci], workspace_arrays[ci],
                        destination_geometry(destination, placement, ci), moves);
}
