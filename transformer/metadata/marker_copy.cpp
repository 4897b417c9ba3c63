#include "transformer/metadata/marker_copy.h"

#include <cstring>
#include <vector>

#include "transformer/metadata/exif_edit.h"
#include "transformer/metadata/orientation.h"
#include "transformer/metadata/xmp_packet.h"

namespace {

// Larger than any marker can hold, so every kept marker is kept whole.
constexpr unsigned int kWholeMarker = 0xFFFF;

bool starts_with(const jpeg_marker_struct& marker, const char (&tag)[6]) {
  return marker.data_length >= 5 && std::memcmp(marker.data, tag, 5) == 0;
}

bool copies(MarkerCopyMode mode, const jpeg_marker_struct& marker) {
  if (marker.marker == JPEG_COM) return mode != MarkerCopyMode::None;
  return mode == MarkerCopyMode::All;
}

// The library writes its own JFIF or Adobe header whenever the destination's colour
// space asks for one; a kept copy of the source's would then stand twice.
bool duplicates_library_header(const jpeg_marker_struct& marker, j_compress_ptr destination) {
  if (destination->write_JFIF_header && marker.marker == JPEG_APP0 &&
      starts_with(marker, "JFIF\0"))
    return true;
  return destination->write_Adobe_marker && marker.marker == JPEG_APP0 + 14 &&
         starts_with(marker, "Adobe");
}

// "ICC_PROFILE\0", then the chunk's number (from 1) and the number of chunks.
constexpr char kIccTag[] = "ICC_PROFILE";
constexpr std::size_t kIccChunkHeader = sizeof kIccTag + 2;
constexpr std::size_t kColourSpaceField = 16;  // in the profile's header

bool is_icc_chunk(const jpeg_marker_struct& marker) {
  return marker.marker == JPEG_APP0 + 2 && marker.data_length >= kIccChunkHeader &&
         std::memcmp(marker.data, kIccTag, sizeof kIccTag) == 0;
}

// A profile whose first chunk is too short to name its colour space is kept: only a
// profile known to describe colour is left out.
bool has_colour_profile(j_decompress_ptr source) {
  for (jpeg_saved_marker_ptr marker = source->marker_list; marker != nullptr;
       marker = marker->next) {
    if (!is_icc_chunk(*marker) || marker->data[sizeof kIccTag] != 1) continue;
    if (marker->data_length < kIccChunkHeader + kColourSpaceField + 4) return false;
    return std::memcmp(marker->data + kIccChunkHeader + kColourSpaceField, "GRAY", 4) != 0;
  }
  return false;
}

bool needs_editing(const jpeg_marker_struct& marker, const MarkerEdits& edits) {
  if (is_exif_marker(marker))
    return edits.reset_orientation || edits.strip_gps ||
           edits.thumbnail_kind != TransformKind::None;
  return is_xmp_marker(marker) && (edits.reset_orientation || edits.strip_gps);
}

// The copy of a marker that needs editing, with edits made; false when the marker
// is a damaged EXIF block, with problem set.
bool edited_copy(j_compress_ptr destination, const jpeg_marker_struct& marker,
                 const MarkerEdits& edits, bool first_exif, std::vector<JOCTET>* copy,
                 ExifProblem* problem) {
  copy->assign(marker.data, marker.data + marker.data_length);
  if (is_exif_marker(marker))
    return edit_exif_copy(copy, edits, first_exif, destination->image_width,
                          destination->image_height, problem);
  if (edits.reset_orientation) reset_xmp_orientation(copy->data(), copy->size());
  if (edits.strip_gps) blank_xmp_gps(copy->data(), copy->size());
  return true;
}

// False when the marker was a damaged EXIF block, left out with a warning.
bool write_edited_copy(j_compress_ptr destination, const jpeg_marker_struct& marker,
                       const MarkerEdits& edits, bool first_exif) {
  std::vector<JOCTET> copy;
  ExifProblem problem;
  if (!edited_copy(destination, marker, edits, first_exif, &copy, &problem)) {
    warn_about_exif(problem, ExifConsequence::LeftOut);
    return false;
  }
  jpeg_write_marker(destination, marker.marker, copy.data(),
                    static_cast<unsigned int>(copy.size()));
  return true;
}

// Whether write_saved_markers writes marker as it came in.
bool goes_out_unchanged(j_compress_ptr destination, const jpeg_marker_struct& marker,
                        const MarkerEdits& edits, bool first_exif) {
  if (!needs_editing(marker, edits)) return true;
  std::vector<JOCTET> copy;
  ExifProblem problem;
  return edited_copy(destination, marker, edits, first_exif, &copy, &problem) &&
         copy.size() == marker.data_length &&
         std::memcmp(copy.data(), marker.data, copy.size()) == 0;
}

}  // namespace

MarkerEdits mends_for(const TransformRequest& request) {
  MarkerEdits edits;
  edits.gray_output = request.to_grayscale;
  return edits;
}

void request_marker_saving(j_decompress_ptr source, MarkerCopyMode mode) {
  if (mode != MarkerCopyMode::None) jpeg_save_markers(source, JPEG_COM, kWholeMarker);
  if (mode == MarkerCopyMode::All) {
    for (int m = 0; m < 16; ++m) jpeg_save_markers(source, JPEG_APP0 + m, kWholeMarker);
  }
}

void keep_exif_for_reading(j_decompress_ptr source) {
  jpeg_save_markers(source, JPEG_APP0 + 1, kWholeMarker);
}

int write_saved_markers(j_decompress_ptr source, j_compress_ptr destination, MarkerCopyMode mode,
                        const MarkerEdits& edits) {
  bool leave_out_profile = edits.gray_output && has_colour_profile(source);
  const jpeg_marker_struct* first_exif = first_exif_marker(source);
  int left_out = 0;
  for (jpeg_saved_marker_ptr marker = source->marker_list; marker != nullptr;
       marker = marker->next) {
    if (!copies(mode, *marker) || duplicates_library_header(*marker, destination)) continue;
    if (leave_out_profile && is_icc_chunk(*marker)) continue;
    if (!needs_editing(*marker, edits))
      jpeg_write_marker(destination, marker->marker, marker->data, marker->data_length);
    else if (!write_edited_copy(destination, *marker, edits, marker == first_exif))
      ++left_out;
  }
  return left_out;
}

KeptMarkers kept_markers(j_decompress_ptr source, j_compress_ptr destination, MarkerCopyMode mode,
                         const MarkerEdits& edits) {
  KeptMarkers kept{true, 0};
  if (edits.gray_output && has_colour_profile(source)) kept.unchanged = false;
  const jpeg_marker_struct* first_exif = first_exif_marker(source);
  for (jpeg_saved_marker_ptr marker = source->marker_list; marker != nullptr;
       marker = marker->next) {
    if (duplicates_library_header(*marker, destination)) continue;
    if (!copies(mode, *marker) ||
        !goes_out_unchanged(destination, *marker, edits, marker == first_exif)) {
      kept.unchanged = false;
      continue;
    }
    kept.bytes += 4 + static_cast<long>(marker->data_length);
  }
  return kept;
}
