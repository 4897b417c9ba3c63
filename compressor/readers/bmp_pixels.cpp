// Stored BMP rows to RGB samples: colour-map indexes of 1, 4 or 8 bits (or decoded
// run-length indexes), blue-green-red bytes, and bit-field pixels of 16 or 32 bits.
// The padding that ends every stored row is never delivered.
#include <cstdint>

#include "compressor/readers/bmp_source.h"
#include "codec/addon_messages.h"
#include "codec/byte_order.h"
#include "codec/pixel_rows.h"

namespace bmp_reader {
namespace {

// Channels up to this width are scaled through a table of every value.
constexpr int kWidestTableBits = 16;

// An index the map does not cover has no colour.
void convert_indexed_row(Source* source, const JSAMPLE* stored, JSAMPROW out) {
  if (!indexes_to_rgb(stored, source->owner->image_width, source->palette,
                      source->palette_entries, out))
    raise_addon_error(common_of(source), BmpColormapUnsupported);
}

// Pixels of kBits pack into each byte leftmost first.
template <unsigned kBits>
void convert_packed_row(Source* source, const JSAMPLE* stored, JSAMPROW out) {
  constexpr unsigned kPerByte = 8 / kBits;
  constexpr unsigned kIndexMask = (1u << kBits) - 1;
  JSAMPROW indexes = source->index_row;
  const JDIMENSION width = source->owner->image_width;
  for (JDIMENSION col = 0; col < width; ++col) {
    unsigned shift = 8 - kBits * (col % kPerByte + 1);
    indexes[col] = static_cast<JSAMPLE>((stored[col / kPerByte] >> shift) & kIndexMask);
  }
  convert_indexed_row(source, indexes, out);
}

// Blue, green, red (and an ignored fourth byte) become red, green, blue.
template <int kPixelBytes>
void convert_bgr_row(Source* source, const JSAMPLE* stored, JSAMPROW out) {
  swap_red_and_blue<kPixelBytes>(stored, source->owner->image_width, out);
}

// value of a channel of largest, rounded to the nearest of 0..255.
JSAMPLE scaled_sample(std::uint32_t value, std::uint32_t largest) {
  return static_cast<JSAMPLE>((std::uint64_t{value} * 255 + largest / 2) / largest);
}

JSAMPLE channel_sample(const Channel& channel, std::uint32_t pixel) {
  std::uint32_t value = (pixel & channel.mask) >> channel.shift;
  return channel.scale != nullptr ? channel.scale[value] : scaled_sample(value, channel.largest);
}

template <int kPixelBytes>
void convert_bit_field_row(Source* source, const JSAMPLE* stored, JSAMPROW out) {
  const Channel& red = source->channels[0];
  const Channel& green = source->channels[1];
  const Channel& blue = source->channels[2];
  for (JDIMENSION col = source->owner->image_width; col > 0; --col) {
    std::uint32_t pixel = kPixelBytes == 2 ? le16(stored) : le32(stored);
    *out++ = channel_sample(red, pixel);
    *out++ = channel_sample(green, pixel);
    *out++ = channel_sample(blue, pixel);
    stored += kPixelBytes;
  }
}

// The channel of a checked (contiguous, non-empty) mask, with its table when it is
// narrow enough for one.
Channel channel_of(Source* source, std::uint32_t mask) {
  Channel channel{mask, __builtin_ctz(mask), 0, nullptr};
  channel.largest = mask >> channel.shift;
  if (channel.largest < (std::uint32_t{1} << kWidestTableBits)) {
    auto* scale = static_cast<JSAMPLE*>((*source->owner->mem->alloc_small)(
        common_of(source), JPOOL_IMAGE, std::size_t{channel.largest} + 1));
    for (std::uint32_t value = 0; value <= channel.largest; ++value)
      scale[value] = scaled_sample(value, channel.largest);
    channel.scale = scale;
  }
  return channel;
}

RowConverter indexed_converter(Source* source, const Layout& layout) {
  if (layout.pixel_bits == 8) return convert_indexed_row;
  source->index_row = static_cast<JSAMPROW>((*source->owner->mem->alloc_small)(
      common_of(source), JPOOL_IMAGE, layout.width));
  return layout.pixel_bits == 4 ? convert_packed_row<4> : convert_packed_row<1>;
}

}  // namespace

void choose_row_converter(Source* source, const Layout& layout) {
  switch (layout.encoding) {
    case Encoding::Indexed:
      source->convert_row = indexed_converter(source, layout);
      return;
    case Encoding::RunLength8:
    case Encoding::RunLength4:
      source->convert_row = convert_indexed_row;  // the store holds one index a byte
      return;
    case Encoding::Bgr:
      source->convert_row = convert_bgr_row<3>;
      return;
    case Encoding::Bgrx:
      source->convert_row = convert_bgr_row<4>;
      return;
    case Encoding::BitFields:
      for (int c = 0; c < 3; ++c) source->channels[c] = channel_of(source, layout.masks[c]);
      source->convert_row =
          layout.pixel_bits == 16 ? convert_bit_field_row<2> : convert_bit_field_row<4>;
      return;
  }
}

}  // namespace bmp_reader
