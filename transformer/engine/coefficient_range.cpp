/*
 * Scans the real blocks of each destination component and raises the library's error at the first
 * coefficient out of range, so it has to run before the entropy coding it guards.
 */
#include "transformer/engine/coefficient_range.h"

namespace {

// The widest difference is 1023 - (-1024) = 2047, which just fills 11 bits.
constexpr JCOEF kLeastDc = -1024, kMostDc = 1023;  // a difference of two fits 11 bits
constexpr JCOEF kMostAc = 1023;                     // 10 bits

bool block_fits(const JCOEF* block) {
  if (block[0] < kLeastDc || block[0] > kMostDc) return false;
  for (int k = 1; k < DCTSIZE2; ++k)
    if (block[k] < -kMostAc || block[k] > kMostAc) return false;
  return true;
}

}  // namespace

void refuse_uncodable_coefficients(j_decompress_ptr source, j_compress_ptr destination,
                                   jvirt_barray_ptr* arrays) {
  if (destination->optimize_coding || destination->progressive_mode) return;
  j_common_ptr common = reinterpret_cast<j_common_ptr>(source);
  for (int ci = 0; ci < destination->num_components; ++ci) {
    const jpeg_component_info& component = destination->comp_info[ci];
    for (JDIMENSION row = 0; row < component.height_in_blocks; ++row) {
      // One row is mapped at a time, and FALSE asks for read access only.
      JBLOCKARRAY blocks = (*source->mem->access_virt_barray)(common, arrays[ci], row, 1, FALSE);
      for (JDIMENSION column = 0; column < component.width_in_blocks; ++column)
        if (!block_fits(blocks[0][column])) ERREXIT(destination, JERR_BAD_DCT_COEF);
    }
  }
}
