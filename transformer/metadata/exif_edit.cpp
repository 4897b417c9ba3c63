#include "transformer/metadata/exif_edit.h"

#include "transformer/metadata/exif_gps.h"
#include "transformer/metadata/exif_patch.h"
#include "transformer/metadata/exif_tiff.h"
#include "transformer/metadata/thumbnail_transform.h"

namespace {

// A thumbnail that cannot be turned with the image is dropped, never left showing
// the old orientation.
void turn_thumbnail(std::vector<JOCTET>* copy, const ExifLayout& layout, const MarkerEdits& edits) {
  if (edits.thumbnail_kind == TransformKind::None || !layout.ifd1.present()) return;
  JOCTET* data = copy->data();
  std::size_t length = copy->size();
  TransformRequest request{};  // every other field off, whatever fields the request grows
  request.kind = edits.thumbnail_kind;
  request.trim_edges = edits.trim_thumbnail;
  request.to_grayscale = edits.gray_output;
  ThumbnailSpan span;
  std::vector<JOCTET> turned;
  if (find_exif_thumbnail(data, length, layout, &span) &&
      transform_thumbnail(data + kExifHeaderLength + span.start, span.length, request, span.length,
                          &turned) &&
      replace_exif_thumbnail(data, length, layout, span, turned.data(), turned.size()))
    return;
  drop_exif_thumbnail(data, length, layout);
}

}  // namespace

bool edit_exif_copy(std::vector<JOCTET>* copy, const MarkerEdits& edits, bool first,
                    JDIMENSION width, JDIMENSION height, ExifProblem* problem) {
  ExifLayout layout;
  *problem = read_exif_layout(copy->data(), copy->size(), &layout);
  if (*problem != ExifProblem::None) return !edits.strip_gps;
  if (first && edits.reset_orientation) {
    reset_exif_orientation(copy->data(), copy->size(), layout);
    set_exif_pixel_size(copy->data(), copy->size(), layout, width, height);
  }
  if (first) turn_thumbnail(copy, layout, edits);
  // Last: it moves IFD0's entries, so layout no longer fits afterwards.
  if (edits.strip_gps) *problem = strip_exif_gps(copy->data(), copy->size(), layout);
  return *problem == ExifProblem::None;
}
