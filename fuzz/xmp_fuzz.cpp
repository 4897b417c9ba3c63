// The input's first byte chooses the edits and the rest is a run of APP1 markers,
// each a 16-bit big-endian length and that many bytes of data, read as XMP packets
// and extended-packet chunks and edited as marker copying edits them: GPS
// positions blanked, orientations reset. No read may leave a marker, every edited
// copy keeps its marker's length, and the orientation read is 1 to 8.
//
// Byte 0: bit 0 the GPS strip, bit 1 the orientation reset, bit 2 pixel sizes set
// to numbers longer than most, which take room from the padding.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "transformer/metadata/xmp_edit.h"

namespace {

struct Markers {
  std::vector<std::unique_ptr<std::vector<JOCTET>>> data;  // exact sizes for the sanitizer
  std::vector<jpeg_marker_struct> list;
};

void read_markers(const std::uint8_t* at, std::size_t size, Markers* markers) {
  while (size >= 2) {
    std::size_t length = std::min<std::size_t>(std::size_t{at[0]} << 8 | at[1], size - 2);
    markers->data.push_back(std::make_unique<std::vector<JOCTET>>(at + 2, at + 2 + length));
    at += 2 + length;
    size -= 2 + length;
  }
  markers->list.resize(markers->data.size());
  for (std::size_t i = 0; i < markers->list.size(); ++i) {
    jpeg_marker_struct& marker = markers->list[i];
    marker.next = i + 1 < markers->list.size() ? &markers->list[i + 1] : nullptr;
    marker.marker = JPEG_APP0 + 1;
    marker.original_length = static_cast<unsigned int>(markers->data[i]->size());
    marker.data_length = marker.original_length;
    marker.data = markers->data[i]->data();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Markers markers;
  read_markers(data + 1, size - 1, &markers);
  jpeg_decompress_struct source{};  // only its marker list is read
  source.marker_list = markers.list.empty() ? nullptr : &markers.list[0];
  MarkerEdits edits;
  edits.strip_gps = (data[0] & 1) != 0;
  edits.reset_orientation = (data[0] & 2) != 0;
  ImageChange change;
  change.follows = (data[0] & 4) != 0;
  change.width = 123456;
  change.height = 7;
  XmpCopies copies(&source, edits, change);
  for (const jpeg_marker_struct& marker : markers.list) {
    const std::vector<JOCTET>* copy = copies.copy_of(&marker);
    if (copy != nullptr && copy->size() != marker.data_length) std::abort();
    if (copies.leaves_out(&marker) && !edits.strip_gps) std::abort();
  }
  int orientation = xmp_orientation(&source);
  if (orientation < 1 || orientation > 8) std::abort();
  return 0;
}
