/*
 * Writes a source's saved markers to the output, edited where the request asks, and tells
 * beforehand whether they would go out unchanged. Saving has to be requested before the header is
 * read, since the later steps see only what the library kept in marker_list. write_saved_markers
 * and kept_markers put the same questions to each marker through shared helpers, so a change to
 * what gets copied or edited must reach both. XMP packets go through XmpCopies, EXIF blocks
 * through edit_exif_copy, and other copied markers go out as they are.
 */
#include "transformer/metadata/marker_copy.h"

#include <cstring>
#include <vector>

#include "frontend/console.h"
#include "transformer/metadata/exif_edit.h"
#include "transformer/metadata/orientation.h"
#include "transformer/metadata/xmp_edit.h"

namespace {

// Larger than any marker can hold, so every kept marker is kept whole.
constexpr unsigned int kWholeMarker = 0xFFFF;

// Five bytes are compared: for "JFIF\0" that takes in the zero after the name, for "Adobe" just
// the letters. The array's sixth byte is the literal's own terminator.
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
// 12 bytes of tag with its zero, then the two counters: 14.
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
    // Byte 12 is the chunk's number; chunk 1 holds the profile's header. The colour space then
    // lies at 14 + 16 = 30, so the marker needs 34 bytes.
    if (!is_icc_chunk(*marker) || marker->data[sizeof kIccTag] != 1) continue;
    if (marker->data_length < kIccChunkHeader + kColourSpaceField + 4) return false;
    return std::memcmp(marker->data + kIccChunkHeader + kColourSpaceField, "GRAY", 4) != 0;
  }
  return false;
}

// The output's image against the source's, for the EXIF block.
ImageChange image_change(j_decompress_ptr source, j_compress_ptr destination,
                         const TransformRequest& request) {
  ImageChange change;
  change.follows = request.kind != TransformKind::None || request.crop;
  change.width = destination->image_width;
  change.height = destination->image_height;
  change.thumbnail = thumbnail_plan(request, transform_frame(source, request));
  return change;
}

bool needs_editing(const jpeg_marker_struct& marker, const MarkerEdits& edits,
                   const ImageChange& change) {
  return is_exif_marker(marker) && (edits.reset_orientation || edits.strip_gps || change.follows);
}

// False when the marker was a damaged EXIF block, left out with a warning.
bool write_edited_exif(j_compress_ptr destination, const jpeg_marker_struct& marker,
                       const MarkerEdits& edits, const ImageChange& change, ExifNotes* notes) {
  // The edit works on a copy, so the marker in the source's list stays as it was read, and a
  // failed edit writes nothing.
  std::vector<JOCTET> copy(marker.data, marker.data + marker.data_length);
  ExifProblem problem;
  if (!edit_exif_copy(&copy, edits, change, notes, &problem)) {
    warn_about_exif(problem, edits.strip_gps ? ExifConsequence::LeftOut
                                             : ExifConsequence::LeftOutUnedited);
    return false;
  }
  jpeg_write_marker(destination, marker.marker, copy.data(),
                    static_cast<unsigned int>(copy.size()));
  return true;
}

// Whether write_saved_markers writes marker as it came in; an XMP packet is xmp's.
bool goes_out_unchanged(const jpeg_marker_struct& marker, const MarkerEdits& edits,
                        const ImageChange& change, const XmpCopies& xmp) {
  // Tries the edit on a scratch copy and compares bytes, because an edit that is asked for may
  // change nothing, as when the orientation to reset is already 1. The notes and the problem are
  // dropped here; reporting them is left to write_saved_markers.
  const std::vector<JOCTET>* xmp_copy = xmp.copy_of(&marker);
  std::vector<JOCTET> copy;
  if (xmp_copy != nullptr) {
    copy = *xmp_copy;
  } else {
    if (!needs_editing(marker, edits, change)) return true;
    copy.assign(marker.data, marker.data + marker.data_length);
    ExifNotes notes;
    ExifProblem problem;
    if (!edit_exif_copy(&copy, edits, change, &notes, &problem)) return false;
  }
  // The sizes are compared first, so memcmp stays inside both buffers.
  return copy.size() == marker.data_length &&
         std::memcmp(copy.data(), marker.data, copy.size()) == 0;
}

// Lines of the file, not warnings: the output is what was asked for.
void note_dropped_thumbnail() {
  print_file_line("\r             EXIF thumbnail left out: it cannot show the output\n");
}

void note_kept_orientation(j_decompress_ptr source) {
  int orientation = stored_orientation(source);
  if (orientation == 1) return;
  print_file_line("\r             orientation %d kept: viewers will also turn the photo by it\n",
                  orientation);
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

// Under None or Comments, copies still refuses the APP1 markers saved here, so they can be read
// but are not written.
void keep_exif_for_reading(j_decompress_ptr source) {
  jpeg_save_markers(source, JPEG_APP0 + 1, kWholeMarker);
}

int write_saved_markers(j_decompress_ptr source, j_compress_ptr destination, MarkerCopyMode mode,
                        const MarkerEdits& edits, const TransformRequest& request) {
  bool leave_out_profile = edits.gray_output && has_colour_profile(source);
  const ImageChange change = image_change(source, destination, request);
  // Only All copies APP1 markers, so the other modes hand XmpCopies default records in place of
  // the real edits.
  const XmpCopies xmp(source, mode == MarkerCopyMode::All ? edits : MarkerEdits(),
                      mode == MarkerCopyMode::All ? change : ImageChange());
  ExifNotes notes;
  int left_out = 0;
  for (jpeg_saved_marker_ptr marker = source->marker_list; marker != nullptr;
       marker = marker->next) {
    if (!copies(mode, *marker) || duplicates_library_header(*marker, destination)) continue;
    // Every chunk of the profile goes, since has_colour_profile judged the whole by chunk 1.
    if (leave_out_profile && is_icc_chunk(*marker)) continue;
    if (xmp.leaves_out(marker)) continue;
    // The XMP copy is looked up first: needs_editing answers for EXIF markers only, and would let
    // a packet's unedited bytes through.
    const std::vector<JOCTET>* xmp_copy = xmp.copy_of(marker);
    if (xmp_copy != nullptr)
      jpeg_write_marker(destination, marker->marker, xmp_copy->data(),
                        static_cast<unsigned int>(xmp_copy->size()));
    else if (!needs_editing(*marker, edits, change))
      jpeg_write_marker(destination, marker->marker, marker->data, marker->data_length);
    else if (!write_edited_exif(destination, *marker, edits, change, &notes))
      ++left_out;
  }
  left_out += xmp.left_out();
  // A kept orientation matters here only when the image was turned or cropped and the mode copies
  // the markers that hold it.
  if (mode == MarkerCopyMode::All && change.follows && !edits.reset_orientation)
    note_kept_orientation(source);
  if (notes.thumbnails_dropped > 0) note_dropped_thumbnail();
  return left_out;
}

KeptMarkers kept_markers(j_decompress_ptr source, j_compress_ptr destination, MarkerCopyMode mode,
                         const MarkerEdits& edits, const TransformRequest& request) {
  KeptMarkers kept{true, 0};
  if (edits.gray_output && has_colour_profile(source)) kept.unchanged = false;
  const ImageChange change = image_change(source, destination, request);
  const XmpCopies xmp(source, mode == MarkerCopyMode::All ? edits : MarkerEdits(),
                      mode == MarkerCopyMode::All ? change : ImageChange());
  for (jpeg_saved_marker_ptr marker = source->marker_list; marker != nullptr;
       marker = marker->next) {
    // This test comes first so that a header the library writes afresh does not count as a change,
    // whatever the mode.
    if (duplicates_library_header(*marker, destination)) continue;
    if (!copies(mode, *marker) || xmp.leaves_out(marker) ||
        !goes_out_unchanged(*marker, edits, change, xmp)) {
      kept.unchanged = false;
      continue;
    }
    // Two bytes of marker code and two of length come before the data: a 10-byte comment takes 14.
    kept.bytes += 4 + static_cast<long>(marker->data_length);
  }
  return kept;
}
