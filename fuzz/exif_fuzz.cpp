// The input's first byte chooses the edits and the rest is the data of an APP1
// marker, read as an EXIF block and edited as marker copying edits it: the
// orientations reset, the sizes and thumbnail made to follow a turn or a crop, the
// GPS position stripped. No read or write may leave the marker, the block may grow
// only up to a marker's limit, and a block that was read must read again after
// its edits, with orientation 1 and no GPS link where they were asked for.
//
// Byte 0: bits 0-2 the transform kind, bit 3 a crop, bit 4 gray output, bit 5 the
// GPS strip, bit 6 the orientation reset.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "transformer/metadata/exif_edit.h"
#include "transformer/metadata/exif_layout.h"

namespace {

constexpr std::size_t kLongestMarker = 65533;

MarkerEdits edits_of(std::uint8_t choice) {
  MarkerEdits edits;
  edits.gray_output = (choice & 0x10) != 0;
  edits.strip_gps = (choice & 0x20) != 0;
  edits.reset_orientation = (choice & 0x40) != 0;
  return edits;
}

// A 640x480 output, or a crop of it, as the image's request would make it.
ImageChange change_of(std::uint8_t choice) {
  ImageChange change;
  change.thumbnail.kind = static_cast<TransformKind>(choice & 7);
  change.thumbnail.gray = (choice & 0x10) != 0;
  change.thumbnail.crop = (choice & 0x08) != 0;
  change.thumbnail.frame_width = 640;
  change.thumbnail.frame_height = 480;
  change.thumbnail.x = 96;
  change.thumbnail.y = 40;
  change.thumbnail.width = change.thumbnail.crop ? 301 : 640;
  change.thumbnail.height = change.thumbnail.crop ? 203 : 480;
  change.follows = change.thumbnail.kind != TransformKind::None || change.thumbnail.crop;
  change.width = change.thumbnail.width;
  change.height = change.thumbnail.height;
  return change;
}

void check_edited(const std::vector<JOCTET>& copy, const MarkerEdits& edits,
                  const ExifLayout& before) {
  ExifLayout after;
  if (read_exif_layout(copy.data(), copy.size(), &after) != ExifProblem::None) std::abort();
  if (edits.strip_gps && after.gps_link_count != 0) std::abort();
  if (edits.reset_orientation && before.orientation.is_one_short() && after.orientation.value != 1)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size - 1 > kLongestMarker) return 0;
  // Exact-size copies, so that the sanitizer sees any access past the end.
  std::vector<JOCTET> copy(data + 1, data + size);
  ExifLayout layout;
  ExifProblem problem = read_exif_layout(copy.data(), copy.size(), &layout);
  if (problem == ExifProblem::None) exif_orientation(layout, &problem);
  exif_problem_text(problem);

  MarkerEdits edits = edits_of(data[0]);
  bool readable = read_exif_layout(copy.data(), copy.size(), &layout) == ExifProblem::None;
  ExifNotes notes;
  bool kept = edit_exif_copy(&copy, edits, change_of(data[0]), &notes, &problem);
  if (copy.size() < size - 1 || copy.size() > kLongestMarker) std::abort();
  if (readable && kept) check_edited(copy, edits, layout);
  if (!readable && kept && edits.strip_gps) std::abort();
  return 0;
}
