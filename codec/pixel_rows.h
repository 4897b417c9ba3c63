// Pixel conversions the image readers and writers share: the red and blue swap of
// BGR rows and the lookup of palette indexes.
#pragma once

#include <cstdint>
#include <cstring>

#include "codec/jpeg.h"

// The bytes b, g, r, x of a word in memory order become r, g, b, 0.
inline std::uint32_t bgrx_to_rgb(std::uint32_t word) {
  if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) return __builtin_bswap32(word) << 8;
  return __builtin_bswap32(word) >> 8;
}

// Copies count pixels of kInBytes bytes (blue, green, red and kInBytes - 3 ignored
// bytes; or red, green, blue) to out as 3 bytes each, first and third swapped. All
// pixels but the last are moved as 4-byte words whose fourth byte the next pixel
// overwrites; the last one alone, so that nothing beyond either side is touched.
// count is at least 1.
template <int kInBytes>
inline void swap_red_and_blue(const JSAMPLE* in, JDIMENSION count, JSAMPROW out) {
  static_assert(kInBytes >= 3 && kInBytes <= 4, "three colour bytes and at most one more");
  for (; count > 1; --count) {
    std::uint32_t word;
    std::memcpy(&word, in, 4);
    word = bgrx_to_rgb(word);
    std::memcpy(out, &word, 4);
    in += kInBytes;
    out += 3;
  }
  out[0] = in[2];
  out[1] = in[1];
  out[2] = in[0];
}

// Writes the red, green and blue of count palette indexes to out, from the three
// rows of palette. Returns false at the first index not below entries, the pixels
// before it written.
inline bool indexes_to_rgb(const JSAMPLE* indexes, JDIMENSION count, const JSAMPARRAY palette,
                           unsigned entries, JSAMPROW out) {
  const JSAMPLE* red = palette[0];
  const JSAMPLE* green = palette[1];
  const JSAMPLE* blue = palette[2];
  for (; count > 0; --count) {
    unsigned index = *indexes++;
    if (index >= entries) return false;
    *out++ = red[index];
    *out++ = green[index];
    *out++ = blue[index];
  }
  return true;
}

// Writes the gray values of count palette indexes to out, from a map that covers
// every index.
inline void indexes_to_gray(const JSAMPLE* indexes, JDIMENSION count, const JSAMPLE* grays,
                            JSAMPROW out) {
  for (; count > 0; --count) *out++ = grays[*indexes++];
}
