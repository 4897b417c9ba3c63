// A -crop value read and placed on a frame. Bytes 0-1 and 2-3: the frame's width and
// height (big-endian, 0 read as 1); byte 4: its iMCU, 8 to 32 pixels wide (bits
// 0-1) and high (bits 2-3); the rest, up to a zero byte, is the value. A region
// placed must have its corner on the grid at most one iMCU before the one asked,
// lie inside the frame, and end where asked or at the frame's edge.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "transformer/engine/crop_region.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void check_axis(JDIMENSION asked, JDIMENSION extent, bool sized, JDIMENSION frame_extent,
                JDIMENSION imcu, JDIMENSION start, JDIMENSION placed_extent) {
  require(start % imcu == 0 && start <= asked && asked - start < imcu);
  require(placed_extent > 0 && placed_extent <= frame_extent - start);
  std::uint64_t asked_end = sized ? std::uint64_t{asked} + extent : frame_extent;
  require(std::uint64_t{start} + placed_extent == std::min<std::uint64_t>(asked_end, frame_extent));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  TransformFrame frame{};
  frame.width = std::max(1u, static_cast<JDIMENSION>(data[0] << 8 | data[1]));
  frame.height = std::max(1u, static_cast<JDIMENSION>(data[2] << 8 | data[3]));
  frame.imcu_width = DCTSIZE * (1 + (data[4] & 3));
  frame.imcu_height = DCTSIZE * (1 + ((data[4] >> 2) & 3));
  std::string value(reinterpret_cast<const char*>(data + 5), size - 5);
  value.resize(std::min(value.find('\0'), value.size()));

  CropRegion region{};
  if (!parse_crop_region(value.c_str(), &region)) return 0;
  require(!region.sized || (region.width > 0 && region.height > 0));
  TransformRequest request{};
  if (!resolve_crop_region(region, frame, &request)) {
    require(!request.crop && (region.x >= frame.width || region.y >= frame.height));
    require(!crop_outside_message(value.c_str(), frame).empty());
    return 0;
  }
  require(request.crop);
  check_axis(region.x, region.width, region.sized, frame.width, frame.imcu_width, request.crop_x,
             request.crop_width);
  check_axis(region.y, region.height, region.sized, frame.height, frame.imcu_height,
             request.crop_y, request.crop_height);
  return 0;
}
