// The input is the data of an APP1 marker, read as an EXIF block and as an XMP
// packet and edited as marker copying edits them: the orientation and pixel size
// patched, the thumbnail transformed or dropped, the GPS position stripped. No
// read or write may leave the marker, and a block that was read must read again
// after its edits, with orientation 1 and no GPS pointer where they were asked for.
//
// The parser never looks at the first six bytes ("Exif\0\0"), so byte 0 chooses
// the edits: bits 0-2 the thumbnail's transform kind, bit 3 trim, bit 4 gray
// output, bit 5 the GPS strip, bit 6 the orientation reset.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "transformer/metadata/exif_edit.h"
#include "transformer/metadata/exif_layout.h"
#include "transformer/metadata/xmp_packet.h"

namespace {

constexpr std::size_t kLongestMarker = 65533;

MarkerEdits edits_of(std::uint8_t choice) {
  MarkerEdits edits;
  edits.thumbnail_kind = static_cast<TransformKind>(choice & 7);
  edits.trim_thumbnail = (choice & 0x08) != 0;
  edits.gray_output = (choice & 0x10) != 0;
  edits.strip_gps = (choice & 0x20) != 0;
  edits.reset_orientation = (choice & 0x40) != 0;
  return edits;
}

bool is_one_short(const ExifEntry& entry) { return entry.type == 3 && entry.count == 1; }

void check_edited(const std::vector<JOCTET>& copy, const MarkerEdits& edits,
                  const ExifLayout& before) {
  ExifLayout after;
  if (read_exif_layout(copy.data(), copy.size(), &after) != ExifProblem::None) std::abort();
  if (edits.strip_gps && after.gps_pointer.present()) std::abort();
  if (edits.reset_orientation && is_one_short(before.orientation) && after.orientation.value != 1)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLongestMarker) return 0;
  // Exact-size copies, so that the sanitizer sees any access past the end.
  std::vector<JOCTET> copy(data, data + size);
  ExifLayout layout;
  ExifProblem problem = read_exif_layout(copy.data(), copy.size(), &layout);
  if (problem == ExifProblem::None) exif_orientation(layout, &problem);
  exif_problem_text(problem);

  MarkerEdits edits = edits_of(size > 0 ? data[0] : 0);
  bool readable = read_exif_layout(copy.data(), copy.size(), &layout) == ExifProblem::None;
  bool kept = edit_exif_copy(&copy, edits, true, 640, 480, &problem);
  if (copy.size() != size) std::abort();
  if (readable && kept) check_edited(copy, edits, layout);
  if (!readable && kept && edits.strip_gps) std::abort();

  std::vector<JOCTET> packet(data, data + size);
  reset_xmp_orientation(packet.data(), packet.size());
  blank_xmp_gps(packet.data(), packet.size());
  return 0;
}
