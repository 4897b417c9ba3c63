/*
 * Handles a crop in two steps: parsing turns the switch text into a region in pixels, and
 * resolving places that region on a frame, which must be known by then. Both steps build their
 * result in locals and store it only on success, so a refused value leaves the caller's data as it
 * was.
 */
#include "transformer/engine/crop_region.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One or more digits at *cursor, moved past them; false for none, or for a number
// beyond JDIMENSION.
bool read_number(const char** cursor, JDIMENSION* number) {
  const char* p = *cursor;
  if (!is_digit(*p)) return false;
  std::uint64_t value = 0;
  for (; is_digit(*p); ++p) {
    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    // Checked after each digit, so value stays far below the 64-bit limit however many digits
    // follow.
    if (value > std::numeric_limits<JDIMENSION>::max()) return false;
  }
  *number = static_cast<JDIMENSION>(value);
  *cursor = p;
  return true;
}

bool skip(const char** cursor, char c) {
  if (**cursor != c) return false;
  ++*cursor;
  return true;
}

bool read_size(const char** cursor, CropRegion* region) {
  region->sized = true;
  // A failed skip leaves the cursor in place, which lets 'X' be tried after 'x'.
  return read_number(cursor, &region->width) &&
         (skip(cursor, 'x') || skip(cursor, 'X')) && read_number(cursor, &region->height) &&
         region->width > 0 && region->height > 0;
}

bool read_offsets(const char** cursor, CropRegion* region) {
  return skip(cursor, '+') && read_number(cursor, &region->x) && skip(cursor, '+') &&
         read_number(cursor, &region->y);
}

// One axis: the start moved back to the grid, the extent (the rest of the frame when
// not sized) grown by as much and cut at the edge.
bool resolve_axis(JDIMENSION start, JDIMENSION extent, bool sized, JDIMENSION frame_extent,
                  JDIMENSION imcu, JDIMENSION* moved_start, JDIMENSION* moved_extent) {
  // Also keeps the unsigned subtraction below from wrapping and leaves room above 0.
  if (start >= frame_extent) return false;
  JDIMENSION corner = start / imcu * imcu;
  JDIMENSION room = frame_extent - corner;
  // With start 100, extent 50 and an iMCU of 16, the corner is 96 and wanted is 54; in a frame of
  // 130, room cuts that to 34. The sum is taken in 64 bits because a large extent could overflow
  // JDIMENSION.
  std::uint64_t wanted = sized ? std::uint64_t{extent} + (start - corner) : room;
  *moved_start = corner;
  *moved_extent = static_cast<JDIMENSION>(std::min<std::uint64_t>(wanted, room));
  return true;
}

}  // namespace

bool parse_crop_region(const char* text, CropRegion* region) {
  CropRegion parsed{};
  const char* cursor = text;
  // A leading '+' skips the size, so sized stays false; empty text fails here for want of a digit.
  if (*cursor != '+' && !read_size(&cursor, &parsed)) return false;
  if (*cursor != '\0' && !read_offsets(&cursor, &parsed)) return false;
  if (*cursor != '\0') return false;
  *region = parsed;
  return true;
}

bool resolve_crop_region(const CropRegion& region, const TransformFrame& frame,
                         TransformRequest* request) {
  JDIMENSION x, y, width, height;
  if (!resolve_axis(region.x, region.width, region.sized, frame.width, frame.imcu_width, &x,
                    &width) ||
      !resolve_axis(region.y, region.height, region.sized, frame.height, frame.imcu_height, &y,
                    &height))
    return false;
  request->crop = true;
  request->crop_x = x;
  request->crop_y = y;
  request->crop_width = width;
  request->crop_height = height;
  return true;
}

std::string crop_outside_message(const char* value, const TransformFrame& frame) {
  return "crop region " + std::string(value) + " starts outside the " +
         std::to_string(frame.width) + "x" + std::to_string(frame.height) + " image";
}
