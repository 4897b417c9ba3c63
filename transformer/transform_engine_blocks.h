// Private to the transform engine: the destination geometry the block routines work
// over, the coefficient operations inside one block, and the block routines.
#pragma once

#include "frontend/jpeg.h"

// One destination component, in blocks, after jpeg_write_coefficients fixed it.
struct ComponentGeometry {
  JDIMENSION h, v;                         // sampling factors
  JDIMENSION width_blocks, height_blocks;  // WB, HB
  JDIMENSION whole_width, whole_height;    // W, H: the extent made of whole iMCUs
  JDIMENSION padded_width, padded_height;  // WB, HB rounded up to whole h, v groups
};

ComponentGeometry destination_geometry(j_compress_ptr destination, int ci);

// Rows of a source or workspace array: the source object's memory manager owns both.
inline JBLOCKARRAY access_block_rows(j_decompress_ptr source, jvirt_barray_ptr array,
                                     JDIMENSION first_row, JDIMENSION row_count, bool writable) {
  return (*source->mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(source), array,
                                            first_row, row_count, writable ? TRUE : FALSE);
}

// Which coefficients change sign: mirroring a block left-right negates its odd
// columns, top-bottom its odd rows.
enum class Negated { None, OddColumns, OddRows, Both };

constexpr bool is_negated(Negated negated, int r, int c) {
  switch (negated) {
    case Negated::None: return false;
    case Negated::OddColumns: return (c & 1) != 0;
    case Negated::OddRows: return (r & 1) != 0;
    case Negated::Both: return ((r + c) & 1) != 0;
  }
  return false;
}

inline JCOEF signed_as(bool negate, JCOEF value) {
  return negate ? static_cast<JCOEF>(-value) : value;
}

// out(r, c) = in(r, c), re-signed. in and out may be the same block.
template <Negated N>
void move_block(const JCOEF* in, JCOEF* out) {
  for (int r = 0; r < DCTSIZE; ++r)
    for (int c = 0; c < DCTSIZE; ++c)
      out[DCTSIZE * r + c] = signed_as(is_negated(N, r, c), in[DCTSIZE * r + c]);
}

// out(r, c) = in(c, r), re-signed. in and out are different blocks.
template <Negated N>
void transpose_block(const JCOEF* in, JCOEF* out) {
  for (int r = 0; r < DCTSIZE; ++r)
    for (int c = 0; c < DCTSIZE; ++c)
      out[DCTSIZE * r + c] = signed_as(is_negated(N, r, c), in[DCTSIZE * c + r]);
}

using BlockOperation = void (*)(const JCOEF* in, JCOEF* out);

// The block routines, one per transform kind. Each loops over the destination's
// components; all array access goes through the source object's memory manager.
void flip_blocks_horizontal(j_decompress_ptr source, j_compress_ptr destination,
                            jvirt_barray_ptr* source_arrays);
void flip_blocks_vertical(j_decompress_ptr source, j_compress_ptr destination,
                          jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays);
void rotate_blocks_180(j_decompress_ptr source, j_compress_ptr destination,
                       jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays);
void transpose_blocks(j_decompress_ptr source, j_compress_ptr destination,
                      jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays);
void transverse_blocks(j_decompress_ptr source, j_compress_ptr destination,
                       jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays);
void rotate_blocks_90(j_decompress_ptr source, j_compress_ptr destination,
                      jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays);
void rotate_blocks_270(j_decompress_ptr source, j_compress_ptr destination,
                       jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays);
