#include "transformer/marker_copy.h"

#include <cstring>

namespace {

// Larger than any marker can hold, so every kept marker is kept whole.
constexpr unsigned int kWholeMarker = 0xFFFF;

bool starts_with(const jpeg_marker_struct& marker, const char (&tag)[6]) {
  return marker.data_length >= 5 && std::memcmp(marker.data, tag, 5) == 0;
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

}  // namespace

void request_marker_saving(j_decompress_ptr source, MarkerCopyMode mode) {
  if (mode != MarkerCopyMode::None) jpeg_save_markers(source, JPEG_COM, kWholeMarker);
  if (mode == MarkerCopyMode::All) {
    for (int m = 0; m < 16; ++m) jpeg_save_markers(source, JPEG_APP0 + m, kWholeMarker);
  }
}

// The mode only decided what was kept; whatever was kept is written.
void write_saved_markers(j_decompress_ptr source, j_compress_ptr destination, MarkerCopyMode) {
  for (jpeg_saved_marker_ptr marker = source->marker_list; marker != nullptr;
       marker = marker->next) {
    if (duplicates_library_header(*marker, destination)) continue;
    jpeg_write_marker(destination, marker->marker, marker->data, marker->data_length);
  }
}
