// Private to the transform engine: the coefficient operations inside one block, and
// the block routines.
#pragma once

#include <cstring>

#include "codec/jpeg.h"
#include "transformer/engine/block_geometry.h"
#include "transformer/engine/transform.h"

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

// +1 or -1 for each coefficient, so that re-signing a block is one multiplication
// per coefficient, which the compiler does eight or sixteen at a time.
template <Negated N>
struct BlockSigns {
  JCOEF sign[DCTSIZE2];
  constexpr BlockSigns() : sign() {
    for (int i = 0; i < DCTSIZE2; ++i) sign[i] = is_negated(N, i / DCTSIZE, i % DCTSIZE) ? -1 : 1;
  }
};

template <Negated N>
constexpr BlockSigns<N> kBlockSigns{};

// Works on a block of its own, so that the compiler need not fear aliasing.
template <Negated N>
void resign_block(JBLOCK block) {
  if constexpr (N != Negated::None) {
    for (int i = 0; i < DCTSIZE2; ++i)
      block[i] = static_cast<JCOEF>(block[i] * kBlockSigns<N>.sign[i]);
  }
}

// out(r, c) = in(r, c), re-signed. in and out may be the same block.
template <Negated N>
void move_block(const JCOEF* in, JCOEF* out) {
  JBLOCK block;
  std::memcpy(block, in, sizeof(JBLOCK));
  resign_block<N>(block);
  std::memcpy(out, block, sizeof(JBLOCK));
}

// out(r, c) = in(c, r), re-signed.
template <Negated N>
void transpose_block(const JCOEF* in, JCOEF* out) {
  JBLOCK block;
  for (int r = 0; r < DCTSIZE; ++r)
    for (int c = 0; c < DCTSIZE; ++c) block[DCTSIZE * r + c] = in[DCTSIZE * c + r];
  resign_block<N>(block);
  std::memcpy(out, block, sizeof(JBLOCK));
}

using BlockOperation = void (*)(const JCOEF* in, JCOEF* out);

// How one kind fills each part of the destination. The mirrors act only inside the
// whole-iMCU extent of the frame; the edge strips keep their place. A kind that swaps
// the axes reads the frame's columns from source rows and its rows from source columns.
struct FrameMoves {
  bool mirrors_columns;         // whole-iMCU frame columns come from reversed source lines
  bool mirrors_rows;            // whole-iMCU frame rows come from reversed source lines
  BlockOperation whole;         // column < W, row < H of the frame
  BlockOperation right_strip;   // column >= W, row < H
  BlockOperation bottom_strip;  // column < W, row >= H
  BlockOperation corner;        // column >= W, row >= H
};

// The block routines. Each loops over the destination's components; all array
// access goes through the source object's memory manager.

// FlipHorizontal of the whole frame, in place in the source arrays.
void flip_blocks_in_place(j_decompress_ptr source, j_compress_ptr destination,
                          jvirt_barray_ptr* source_arrays);

// Into the workspace: the kinds that keep the axes (None copies).
void mirror_blocks(j_decompress_ptr source, j_compress_ptr destination,
                   const Placement& placement, TransformKind kind,
                   jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays);

// Into the workspace: the kinds that swap them.
void transpose_blocks(j_decompress_ptr source, j_compress_ptr destination,
                      const Placement& placement, TransformKind kind,
                      jvirt_barray_ptr* source_arrays, jvirt_barray_ptr* workspace_arrays);
