/*
 * Remakes an EXIF thumbnail so that it shows what the transformed image shows. thumbnail_plan
 * records the main image's transform, its crop and the frame the crop is measured in;
 * remake_thumbnail replays that on the thumbnail's own JPEG bytes. Without a crop the transform
 * alone does it; with one, cut scales the region down and takes it losslessly if its corner
 * allows, or else by recoding.
 */
#include "transformer/metadata/thumbnail_follow.h"

#include <cstdint>

#include "transformer/metadata/thumbnail_transform.h"

namespace {

// A turned thumbnail before any cut is never larger than this: it must fit an
// APP1 marker.
constexpr std::size_t kLongestTurned = 65533;

struct Region {
  JDIMENSION x, y, width, height;
};

// Rounds down, and scaled_up rounds up, so the region covers pixels it only partly touches. In a
// 4000-wide frame with a 160-wide thumbnail, a crop from 1010 to 1510 gives 40.4 and 60.4, so 40
// to 61. The 64-bit product cannot overflow; from must not be 0.
JDIMENSION scaled_down(JDIMENSION value, JDIMENSION to, JDIMENSION from) {
  return static_cast<JDIMENSION>(std::uint64_t{value} * to / from);
}
JDIMENSION scaled_up(JDIMENSION value, JDIMENSION to, JDIMENSION from) {
  return static_cast<JDIMENSION>((std::uint64_t{value} * to + from - 1) / from);
}

// The crop's region in the thumbnail's frame: every thumbnail pixel the region
// touches, at least one.
Region scaled_region(const ThumbnailPlan& plan, const TransformFrame& thumbnail) {
  Region region;
  region.x = scaled_down(plan.x, thumbnail.width, plan.frame_width);
  region.y = scaled_down(plan.y, thumbnail.height, plan.frame_height);
  JDIMENSION right = scaled_up(plan.x + plan.width, thumbnail.width, plan.frame_width);
  JDIMENSION bottom = scaled_up(plan.y + plan.height, thumbnail.height, plan.frame_height);
  // These limits keep the region inside the frame and at least one pixel in size. They subtract
  // from unsigned sizes, so an empty frame, which cut turns away first, would wrap.
  if (region.x >= thumbnail.width) region.x = thumbnail.width - 1;
  if (region.y >= thumbnail.height) region.y = thumbnail.height - 1;
  region.width = right > region.x ? right - region.x : 1;
  region.height = bottom > region.y ? bottom - region.y : 1;
  if (region.width > thumbnail.width - region.x) region.width = thumbnail.width - region.x;
  if (region.height > thumbnail.height - region.y) region.height = thumbnail.height - region.y;
  return region;
}

bool cut(const JOCTET* bytes, std::size_t size, TransformRequest request,
         const ThumbnailPlan& plan, std::size_t capacity, std::vector<JOCTET>* result,
         JDIMENSION* width, JDIMENSION* height) {
  TransformFrame frame;
  if (!thumbnail_frame(bytes, size, request, &frame) || frame.width == 0 || frame.height == 0 ||
      plan.frame_width == 0 || plan.frame_height == 0)
    return false;
  Region region = scaled_region(plan, frame);
  *width = region.width;
  *height = region.height;
  // A lossless crop can start only on an iMCU boundary: with 16-pixel iMCUs, x = 48 qualifies and
  // x = 40 does not. Otherwise the thumbnail is turned whole and the region recoded; capacity then
  // binds only the final result.
  if (region.x % frame.imcu_width == 0 && region.y % frame.imcu_height == 0) {
    request.crop = true;
    request.crop_x = region.x;
    request.crop_y = region.y;
    request.crop_width = region.width;
    request.crop_height = region.height;
    return transform_thumbnail(bytes, size, request, capacity, result);
  }
  std::vector<JOCTET> turned;
  return transform_thumbnail(bytes, size, request, kLongestTurned, &turned) &&
         recode_thumbnail_region(turned.data(), turned.size(), region.x, region.y, region.width,
                                 region.height, capacity, result);
}

}  // namespace

ThumbnailPlan thumbnail_plan(const TransformRequest& request, const TransformFrame& frame) {
  ThumbnailPlan plan;
  plan.kind = request.kind;
  plan.gray = request.to_grayscale;
  plan.crop = request.crop;
  plan.frame_width = frame.width;
  plan.frame_height = frame.height;
  plan.x = request.crop_x;
  plan.y = request.crop_y;
  plan.width = request.crop_width;
  plan.height = request.crop_height;
  return plan;
}

bool remake_thumbnail(const JOCTET* bytes, std::size_t size, const ThumbnailPlan& plan,
                      std::size_t capacity, std::vector<JOCTET>* result, JDIMENSION* width,
                      JDIMENSION* height) {
  TransformRequest request{};  // every other field off, whatever fields the request grows
  request.kind = plan.kind;
  request.trim_edges = true;  // a thumbnail's edge blocks would show as stray strips
  request.to_grayscale = plan.gray;
  if (plan.crop) return cut(bytes, size, request, plan, capacity, result, width, height);
  TransformFrame frame;
  if (!thumbnail_frame(bytes, size, request, &frame)) return false;
  *width = frame.width;
  *height = frame.height;
  // The sizes are already stored if this fails, so they count only with a true return.
  return transform_thumbnail(bytes, size, request, capacity, result);
}
