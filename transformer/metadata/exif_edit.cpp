#include "transformer/metadata/exif_edit.h"

#include "transformer/metadata/exif_gps.h"
#include "transformer/metadata/exif_patch.h"
#include "transformer/metadata/orientation.h"

namespace {

// Turned upright, a thumbnail with an orientation of its own in IFD1 turns by
// that one; the image's turn is for a thumbnail stored as the image is.
ThumbnailPlan upright_plan(const ExifLayout& layout, ThumbnailPlan plan) {
  const ExifEntry& own = layout.thumbnail_orientation;
  if (own.is_one_short() && own.value >= 1 && own.value <= 8)
    plan.kind = upright_transform(static_cast<int>(own.value));
  return plan;
}

// A thumbnail that cannot follow the image is dropped, never left showing the old
// orientation or the part cropped away; one turned upright says so in IFD1 too.
void follow_thumbnail(std::vector<JOCTET>* copy, const ExifLayout& layout,
                      const ThumbnailPlan& plan, bool upright, ExifNotes* notes) {
  if (!layout.ifd1.present()) return;
  ThumbnailSpan span;
  std::vector<JOCTET> made;
  JDIMENSION width = 0, height = 0;
  if (find_exif_thumbnail(copy->data(), copy->size(), layout, &span)) {
    const JOCTET* old = copy->data() + layout.tiff_start + span.start;
    std::size_t room = exif_thumbnail_room(copy->data(), copy->size(), layout, span);
    if (remake_thumbnail(old, span.length, plan, room, &made, &width, &height) &&
        replace_exif_thumbnail(copy, layout, span, made, width, height)) {
      if (upright) reset_thumbnail_orientation(copy->data(), copy->size(), layout);
      return;
    }
  }
  drop_exif_thumbnail(copy->data(), copy->size(), layout);
  ++notes->thumbnails_dropped;
}

// Entries that move down their table may change values that lie on it, such as a
// sub-IFD array, and so lead a reader to GPS links that were not there: strip
// again, a few times at most, until a reading finds none.
bool strip_until_gone(std::vector<JOCTET>* copy, ExifProblem* problem) {
  constexpr int kMostStrips = 4;
  for (int strip = 0; strip <= kMostStrips; ++strip) {
    ExifLayout layout;
    *problem = read_exif_layout(copy->data(), copy->size(), &layout);
    if (*problem != ExifProblem::None) return false;
    if (layout.gps_link_count == 0) return true;
    if (strip < kMostStrips) strip_exif_gps(copy->data(), copy->size(), layout);
  }
  *problem = ExifProblem::GpsTangled;
  return false;
}

// Edits of tables that share bytes may undo one another or break what they did not
// touch: such a copy no longer reads, or keeps the orientation it was to lose.
ExifProblem check_edits_held(const std::vector<JOCTET>& copy, const MarkerEdits& edits,
                             const ExifLayout& before) {
  ExifLayout after;
  ExifProblem problem = read_exif_layout(copy.data(), copy.size(), &after);
  if (problem != ExifProblem::None) return problem;
  bool was_reset = edits.reset_orientation && before.orientation.is_one_short();
  if (was_reset && after.orientation.value != 1) return ExifProblem::EditsTangled;
  return ExifProblem::None;
}

}  // namespace

bool edit_exif_copy(std::vector<JOCTET>* copy, const MarkerEdits& edits, const ImageChange& change,
                    ExifNotes* notes, ExifProblem* problem) {
  ExifLayout layout;
  *problem = read_exif_layout(copy->data(), copy->size(), &layout);
  if (*problem != ExifProblem::None) return !edits.strip_gps;
  if (edits.reset_orientation) reset_exif_orientation(copy->data(), copy->size(), layout);
  if (change.follows) {
    set_exif_pixel_size(copy->data(), copy->size(), layout, change.width, change.height);
    bool upright = edits.reset_orientation;
    follow_thumbnail(copy, layout, upright ? upright_plan(layout, change.thumbnail) : change.thumbnail,
                     upright, notes);
  }
  if (edits.strip_gps && !strip_until_gone(copy, problem)) return false;
  *problem = check_edits_held(*copy, edits, layout);
  return *problem == ExifProblem::None;
}
