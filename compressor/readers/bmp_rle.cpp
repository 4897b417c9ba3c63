// Run-length BMP pixels (8-bit and 4-bit indexes) decoded into the image store, one
// index a byte. The codes only move a cursor forward: runs along the row, line
// ends, deltas and the image end. So every stored row is entered once, in order,
// starting as index 0, which is what a delta or an early end leaves behind.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "compressor/readers/bmp_source.h"
#include "codec/addon_messages.h"
#include "codec/progress.h"

namespace bmp_reader {
namespace {

// The second byte after a zero count.
constexpr int kEndOfLine = 0;
constexpr int kEndOfImage = 1;
constexpr int kDelta = 2;
// A large image needs at least one byte of data for every kPixelsPerByte of its
// pixels that a code reaches (an empty row ended at once costs two), so that a few
// bytes cannot make the program fill gigabytes of temporary files.
constexpr std::uint64_t kFreePixels = std::uint64_t{1} << 20;
constexpr std::uint64_t kPixelsPerByte = 4096;

struct Cursor {
  Source* source;
  bool four_bit;
  JDIMENSION x;
  JDIMENSION y;    // stored row, in file order; image_height once past the last
  JSAMPROW row;    // stored row y
  std::uint64_t bytes_read;
};

int next_byte(Cursor& cursor) {
  int byte = std::getc(cursor.source->pub.file);
  if (byte == EOF) ERREXIT(cursor.source->owner, JERR_INPUT_EOF);
  cursor.bytes_read++;
  return byte;
}

void enter_row(Cursor& cursor) {
  Source* source = cursor.source;
  j_common_ptr common = common_of(source);
  report_extra_pass_row(common, cursor.y, source->owner->image_height);
  cursor.row = (*source->owner->mem->access_virt_sarray)(common, source->image_store, cursor.y,
                                                         1, TRUE)[0];
  std::memset(cursor.row, 0, source->stored_row_bytes);
}

// Moves count rows on, entering each on the way; the cursor may end just past the
// last row.
void move_down(Cursor& cursor, JDIMENSION count) {
  const JDIMENSION height = cursor.source->owner->image_height;
  if (count > height - cursor.y) raise_addon_error(common_of(cursor.source), BmpRunInvalid);
  std::uint64_t reached = std::uint64_t{cursor.source->owner->image_width} *
                          std::min<JDIMENSION>(cursor.y + count + 1, height);
  if (reached > kFreePixels && reached / kPixelsPerByte >= cursor.bytes_read)
    raise_addon_error(common_of(cursor.source), BmpRunTooShort);
  for (; count > 0; --count) {
    if (++cursor.y < height) enter_row(cursor);
  }
}

// The next count pixels of the current row.
JSAMPROW take_pixels(Cursor& cursor, unsigned count) {
  Source* source = cursor.source;
  if (cursor.y >= source->owner->image_height || count > source->owner->image_width - cursor.x)
    raise_addon_error(common_of(source), BmpRunInvalid);
  JSAMPROW pixels = cursor.row + cursor.x;
  cursor.x += count;
  return pixels;
}

// count pixels of value; 4-bit pixels alternate between its high and low halves.
void put_run(Cursor& cursor, unsigned count, int value) {
  JSAMPROW pixels = take_pixels(cursor, count);
  if (!cursor.four_bit) {
    std::memset(pixels, value, count);
    return;
  }
  for (unsigned i = 0; i < count; ++i)
    pixels[i] = static_cast<JSAMPLE>(i % 2 == 0 ? value >> 4 : value & 0x0F);
}

// count pixels as stored, in bytes padded to an even number.
void put_literal(Cursor& cursor, unsigned count) {
  JSAMPROW pixels = take_pixels(cursor, count);
  unsigned bytes = cursor.four_bit ? (count + 1) / 2 : count;
  for (unsigned i = 0; i < bytes; ++i) {
    int byte = next_byte(cursor);
    if (!cursor.four_bit) {
      pixels[i] = static_cast<JSAMPLE>(byte);
      continue;
    }
    pixels[2 * i] = static_cast<JSAMPLE>(byte >> 4);
    if (2 * i + 1 < count) pixels[2 * i + 1] = static_cast<JSAMPLE>(byte & 0x0F);
  }
  if (bytes % 2 != 0) next_byte(cursor);
}

void move_by_delta(Cursor& cursor) {
  unsigned right = static_cast<unsigned>(next_byte(cursor));
  unsigned down = static_cast<unsigned>(next_byte(cursor));
  if (right > cursor.source->owner->image_width - cursor.x)
    raise_addon_error(common_of(cursor.source), BmpRunInvalid);
  move_down(cursor, down);
  cursor.x += right;
}

}  // namespace

void decode_run_length_rows(Source* source) {
  Cursor cursor{source, source->pixel_bits == 4, 0, 0, nullptr, 0};
  const JDIMENSION height = source->owner->image_height;
  enter_row(cursor);
  while (cursor.y < height) {
    unsigned count = static_cast<unsigned>(next_byte(cursor));
    int code = next_byte(cursor);
    if (count > 0) {
      put_run(cursor, count, code);
      continue;
    }
    switch (code) {
      case kEndOfLine:
        cursor.x = 0;
        move_down(cursor, 1);
        break;
      case kEndOfImage:
        move_down(cursor, height - cursor.y);
        break;
      case kDelta:
        move_by_delta(cursor);
        break;
      default:
        put_literal(cursor, static_cast<unsigned>(code));
    }
  }
}

}  // namespace bmp_reader
