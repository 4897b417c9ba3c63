// The XMP part of the marker edits: every whole packet of a file, and every
// extended packet put together from its chunks, read and edited before the
// markers go out, so that a property split between two chunks is edited whole.
#pragma once

#include <map>
#include <vector>

#include "codec/jpeg.h"
#include "transformer/metadata/exif_edit.h"
#include "transformer/metadata/marker_copy.h"

class XmpCopies {
 public:
  // After jpeg_read_header: edits copies of the source's XMP markers as edits ask,
  // their pixel sizes as change says. A packet that cannot be read to its end, when
  // it was to lose its GPS position, is left out (every chunk of an extended one)
  // with a warning.
  XmpCopies(j_decompress_ptr source, const MarkerEdits& edits, const ImageChange& change);

  // True when marker is a packet, or a chunk of one, that is left out.
  bool leaves_out(const jpeg_marker_struct* marker) const { return dropped_.count(marker) != 0; }

  // The edited bytes to write for marker; nullptr when it goes out as it came.
  const std::vector<JOCTET>* copy_of(const jpeg_marker_struct* marker) const;

  // How many packets were left out, each with its warning.
  int left_out() const { return left_out_; }

 private:
  std::map<const jpeg_marker_struct*, std::vector<JOCTET>> copies_;
  std::map<const jpeg_marker_struct*, bool> dropped_;
  int left_out_ = 0;
};

// Edits the whole packet in the marker data [data, data + length) in place, as
// XmpCopies does, keeping its length: a size longer than its old text takes room
// from the packet's padding, and stays as it was where there is too little.
// False when the packet cannot be read to its end.
bool edit_xmp_packet(JOCTET* data, std::size_t length, const MarkerEdits& edits,
                     const ImageChange& change = ImageChange());

// After jpeg_read_header with the APP1 markers kept: the first tiff:Orientation of
// 1 to 8 in the source's XMP packets, whole ones first; 1 when there is none.
int xmp_orientation(j_decompress_ptr source);
