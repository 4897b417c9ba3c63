/*
 * Turns the orientation stored in a photo into the lossless transform that undoes it, and words
 * the warnings about damaged EXIF blocks. choose_upright_transform and stored_orientation both go
 * through read_orientation, so they agree on the value; the first also passes on the problem, the
 * second drops it. The APP1 markers must have been saved when the header was read, or there is no
 * EXIF marker to find.
 */
#include "transformer/metadata/orientation.h"

#include <string>

#include "frontend/console.h"
#include "transformer/metadata/xmp_edit.h"

namespace {

constexpr TransformKind kUprightTransforms[] = {
    /* 1 */ TransformKind::None,
    /* 2 */ TransformKind::FlipHorizontal,
    /* 3 */ TransformKind::Rotate180,
    /* 4 */ TransformKind::FlipVertical,
    /* 5 */ TransformKind::Transpose,
    /* 6 */ TransformKind::Rotate90,
    /* 7 */ TransformKind::Transverse,
    /* 8 */ TransformKind::Rotate270,
};

constexpr const char* kConsequenceTexts[] = {
    /* TakenAsUpright */ "orientation taken as 1",
    /* LeftOut */ "left out, so that no GPS position remains",
    /* LeftOutUnedited */ "left out rather than written half edited",
};
static_assert(sizeof kConsequenceTexts / sizeof kConsequenceTexts[0] ==
                  static_cast<std::size_t>(ExifConsequence::LeftOutUnedited) + 1,
              "one text for each ExifConsequence, in its order");

}  // namespace

TransformKind upright_transform(int orientation) {
  // The check guards the table, which starts at orientation 1: value 6 reads index 5, Rotate90.
  if (orientation < 1 || orientation > 8) return TransformKind::None;
  return kUprightTransforms[orientation - 1];
}

namespace {

struct StoredOrientation {
  int value;
  ExifProblem problem;
};

// The first EXIF marker's orientation wins; without one, the XMP packets' counts.
StoredOrientation read_orientation(j_decompress_ptr source) {
  const jpeg_marker_struct* marker = first_exif_marker(source);
  ExifLayout layout;
  if (marker != nullptr) {
    ExifProblem problem = read_exif_layout(marker->data, marker->data_length, &layout);
    // A damaged block ends the search with 1; the XMP packets are not asked.
    if (problem != ExifProblem::None) return {1, problem};
    // A braced list is evaluated left to right, so problem is copied into the second field only
    // after exif_orientation could set it.
    if (layout.orientation.present()) return {exif_orientation(layout, &problem), problem};
  }
  return {xmp_orientation(source), ExifProblem::None};
}

}  // namespace

UprightChoice choose_upright_transform(j_decompress_ptr source) {
  StoredOrientation orientation = read_orientation(source);
  return {upright_transform(orientation.value), orientation.problem};
}

int stored_orientation(j_decompress_ptr source) { return read_orientation(source).value; }

void warn_about_exif(ExifProblem problem, ExifConsequence consequence) {
  const std::string text = std::string("damaged EXIF block (") + exif_problem_text(problem) +
                           "): " + kConsequenceTexts[static_cast<int>(consequence)];
  print_input_message(text, shared_run.program_name + ": " + text);
}
