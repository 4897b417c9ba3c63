#include "codec/input_limits.h"

#include <climits>
#include <string>
#include <optional>

#include "codec/addon_messages.h"
#include "platform/platform.h"
#include "codec/scan_count.h"

namespace {

std::size_t read_file_at(void* file, std::uint64_t offset, unsigned char* buffer, std::size_t count) {
  return read_at_most(static_cast<std::FILE*>(file), offset, buffer, count);
}

void raise_too_many_scans(j_decompress_ptr cinfo, int limit) {
  raise_addon_error(reinterpret_cast<j_common_ptr>(cinfo), TooManyScans, limit);
}

}  // namespace

std::uint64_t least_coded_bytes(j_decompress_ptr cinfo) {
  std::uint64_t blocks = 0;
  for (int ci = 0; ci < cinfo->num_components; ++ci) {
    const jpeg_component_info& component = cinfo->comp_info[ci];
    blocks += std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
  }
  return (blocks + 7) / 8;
}

void refuse_input_smaller_than_frame(j_decompress_ptr cinfo, std::FILE* input) {
  if (cinfo->arith_code) return;
  std::optional<std::uint64_t> file_size = regular_file_size(input);
  if (!file_size) return;
  std::uint64_t least = least_coded_bytes(cinfo);
  if (*file_size >= least) return;
  // Ten components of 65500x65500 need about 84 MB, so both numbers fit an int.
  auto as_int = [](std::uint64_t n) { return static_cast<int>(n < INT_MAX ? n : INT_MAX); };
  cinfo->err->msg_parm.i[0] = static_cast<int>(cinfo->image_width);
  cinfo->err->msg_parm.i[1] = static_cast<int>(cinfo->image_height);
  cinfo->err->msg_parm.i[2] = as_int(least);
  cinfo->err->msg_parm.i[3] = as_int(*file_size);
  raise_addon_error(reinterpret_cast<j_common_ptr>(cinfo), InputSmallerThanFrame);
}

void refuse_pixels_beyond_limit(j_common_ptr cinfo, std::uint64_t width, std::uint64_t height,
                                std::uint64_t pixel_limit) {
  if (pixel_limit == 0 || width * height <= pixel_limit) return;
  const std::string text = std::to_string(width) + "x" + std::to_string(height) +
                           " image has more than the " + std::to_string(pixel_limit) +
                           " pixels allowed (-maxpixels)";
  raise_addon_error(cinfo, PixelsBeyondLimit, text.c_str());
}

void refuse_input_beyond_limits(j_decompress_ptr cinfo, std::FILE* input,
                                const InputLimits& limits) {
  // Arithmetic coding can code a block in less than a bit, and a pipe has no size to
  // hold the frame against: only the frame's own size can be limited.
  if (cinfo->arith_code || !regular_file_size(input))
    refuse_pixels_beyond_limit(reinterpret_cast<j_common_ptr>(cinfo), cinfo->image_width,
                               cinfo->image_height, limits.pixel_limit);
  refuse_input_smaller_than_frame(cinfo, input);
  int limit = limits.scan_limit;
  // A frame whose first scan holds every component can have no second one.
  if (limit <= 0 || !jpeg_has_multiple_scans(cinfo) || !regular_file_size(input)) return;
  if (count_scans(read_file_at, input, limit) > limit) raise_too_many_scans(cinfo, limit);
}

void refuse_scans_beyond_limit(j_decompress_ptr cinfo, int scan_limit) {
  if (scan_limit > 0 && cinfo->input_scan_number > scan_limit)
    raise_too_many_scans(cinfo, scan_limit);
}
