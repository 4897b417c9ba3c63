// A plain model of the lossless transforms over whole coefficient images, to check
// the engine against. Every kind is read as an optional transposition followed by
// optional mirrors of the output's two axes; a mirror moves only the part of its
// axis made of whole iMCUs, and the partial strip beyond keeps its place.
#pragma once

#include <stdexcept>

#include "tests/transformer/engine_harness.h"

namespace engine_test {

struct KindGeometry {
  bool transposes;
  bool mirrors_x;  // left-right in the output
  bool mirrors_y;  // top-bottom in the output
};

inline KindGeometry geometry_of(TransformKind kind) {
  switch (kind) {
    case TransformKind::None: return {false, false, false};
    case TransformKind::FlipHorizontal: return {false, true, false};
    case TransformKind::FlipVertical: return {false, false, true};
    case TransformKind::Transpose: return {true, false, false};
    case TransformKind::Transverse: return {true, true, true};
    case TransformKind::Rotate90: return {true, true, false};   // x' = H-1-y, y' = x
    case TransformKind::Rotate180: return {false, true, true};
    case TransformKind::Rotate270: return {true, false, true};  // x' = y, y' = W-1-x
  }
  throw std::logic_error("kind");
}

inline QuantTable transposed(const QuantTable& table) {
  QuantTable out;
  for (int r = 0; r < DCTSIZE; ++r)
    for (int c = 0; c < DCTSIZE; ++c) out[DCTSIZE * r + c] = table[DCTSIZE * c + r];
  return out;
}

// A mirrored axis is cut to whole iMCUs when asked, unless it is shorter than one.
inline int trimmed(int extent, int imcu) { return extent >= imcu ? extent / imcu * imcu : extent; }

// What the transformer must write for `in`. Grayscale reduction applies to YCbCr and
// grayscale images only; the caller checks the other colour spaces separately.
inline CoefficientImage reference_transform(const CoefficientImage& in, TransformKind kind,
                                            bool trim_edges, bool to_grayscale) {
  const KindGeometry geometry = geometry_of(kind);
  CoefficientImage out;
  out.space = to_grayscale ? JCS_GRAYSCALE : in.space;
  out.width = geometry.transposes ? in.height : in.width;
  out.height = geometry.transposes ? in.width : in.height;
  std::size_t kept = to_grayscale ? 1 : in.components.size();
  int largest_h = 1, largest_v = 1;
  for (std::size_t ci = 0; ci < kept; ++ci) {
    Component comp;
    const Component& from = in.components[ci];
    comp.h = to_grayscale ? 1 : geometry.transposes ? from.v : from.h;
    comp.v = to_grayscale ? 1 : geometry.transposes ? from.h : from.v;
    comp.quant_table = from.quant_table;
    largest_h = std::max(largest_h, comp.h);
    largest_v = std::max(largest_v, comp.v);
    out.components.push_back(comp);
  }
  if (trim_edges && geometry.mirrors_x) out.width = trimmed(out.width, DCTSIZE * largest_h);
  if (trim_edges && geometry.mirrors_y) out.height = trimmed(out.height, DCTSIZE * largest_v);
  size_components(&out);

  for (std::size_t ci = 0; ci < kept; ++ci) {
    Component& comp = out.components[ci];
    const Component& from = in.components[ci];
    int whole_x = out.width / (DCTSIZE * largest_h) * comp.h;
    int whole_y = out.height / (DCTSIZE * largest_v) * comp.v;
    for (int by = 0; by < comp.blocks_high; ++by) {
      for (int bx = 0; bx < comp.blocks_wide; ++bx) {
        bool flip_x = geometry.mirrors_x && bx < whole_x;
        bool flip_y = geometry.mirrors_y && by < whole_y;
        int x = flip_x ? whole_x - 1 - bx : bx;  // in the transposed image
        int y = flip_y ? whole_y - 1 - by : by;
        const JCOEF* source = geometry.transposes ? from.block(y, x) : from.block(x, y);
        JCOEF* target = comp.block(bx, by);
        for (int r = 0; r < DCTSIZE; ++r) {
          for (int c = 0; c < DCTSIZE; ++c) {
            int value = geometry.transposes ? source[DCTSIZE * c + r] : source[DCTSIZE * r + c];
            // A mirrored cosine of odd frequency changes sign.
            if (flip_x && c % 2 == 1) value = -value;
            if (flip_y && r % 2 == 1) value = -value;
            target[DCTSIZE * r + c] = static_cast<JCOEF>(value);
          }
        }
      }
    }
  }
  for (int slot = 0; slot < NUM_QUANT_TBLS; ++slot) {
    if (!in.quant_tables[slot]) continue;
    out.quant_tables[slot] =
        geometry.transposes ? transposed(*in.quant_tables[slot]) : *in.quant_tables[slot];
  }
  return out;
}

// The region of `in` with its corner at pixel (x, y) on the iMCU grid: every block
// of the region as it stands in `in`, tables and sampling kept.
inline CoefficientImage reference_crop(const CoefficientImage& in, int x, int y, int width,
                                       int height) {
  CoefficientImage out = in;
  out.width = width;
  out.height = height;
  size_components(&out);
  int largest_h = 1, largest_v = 1;
  for (const Component& comp : in.components) {
    largest_h = std::max(largest_h, comp.h);
    largest_v = std::max(largest_v, comp.v);
  }
  if (x % (DCTSIZE * largest_h) != 0 || y % (DCTSIZE * largest_v) != 0)
    throw std::logic_error("crop corner off the iMCU grid");
  for (std::size_t ci = 0; ci < in.components.size(); ++ci) {
    const Component& from = in.components[ci];
    Component& comp = out.components[ci];
    int first_x = x / (DCTSIZE * largest_h) * comp.h;
    int first_y = y / (DCTSIZE * largest_v) * comp.v;
    if (first_x + comp.blocks_wide > from.blocks_wide ||
        first_y + comp.blocks_high > from.blocks_high)
      throw std::logic_error("crop beyond the image");
    for (int by = 0; by < comp.blocks_high; ++by)
      for (int bx = 0; bx < comp.blocks_wide; ++bx)
        std::copy_n(from.block(first_x + bx, first_y + by), kBlockSize, comp.block(bx, by));
  }
  return out;
}

}  // namespace engine_test
