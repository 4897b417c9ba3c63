// Which extra markers (comments, application markers) travel from a source file
// to its transformed output, and what changes in them on the way.
#pragma once

#include "codec/jpeg.h"
#include "transformer/engine/transform.h"

enum class MarkerCopyMode : int {
  None = 0,      // nothing
  Comments = 1,  // COM markers
  All = 2,       // COM and APP0..APP15 markers
};

// Changes made to copies of the kept markers as they are written; the default
// record changes nothing beyond what the image's own transform asks (see
// write_saved_markers), so every byte of an untransformed file goes out as it came in.
struct MarkerEdits {
  // Every orientation of every EXIF block (the thumbnail's too) and XMP packet
  // becomes 1: the pixels were turned upright.
  bool reset_orientation = false;
  // Every EXIF block and XMP packet loses its GPS position.
  bool strip_gps = false;
  // The output has one gray component: a colour ICC profile is left out.
  bool gray_output = false;
};

// The edits every output gets whatever its switches: a gray output keeps no colour
// profile.
MarkerEdits mends_for(const TransformRequest& request);

// Between jpeg_stdio_src and jpeg_read_header: tells the library to keep the
// markers mode wants, each one whole.
void request_marker_saving(j_decompress_ptr source, MarkerCopyMode mode);

// Beside request_marker_saving: keeps the APP1 markers as well, so that their
// orientation can be read under any mode.
void keep_exif_for_reading(j_decompress_ptr source);

// After jpeg_write_coefficients (and adjust_transform_output, whose size the EXIF
// block gets): writes the kept markers mode copies, in source order and with edits
// made, except a JFIF APP0 or Adobe APP14 that the library has already written a
// fresh one of. When request turns or crops the image, the EXIF pixel sizes and
// thumbnails follow it; a thumbnail that cannot is dropped and the file's line says
// so, as it says that viewers will still turn the photo by an orientation that
// edits keep. A damaged block that was to lose its GPS position is left out with a
// warning; returns how many were.
int write_saved_markers(j_decompress_ptr source, j_compress_ptr destination, MarkerCopyMode mode,
                        const MarkerEdits& edits, const TransformRequest& request);

struct KeptMarkers {
  bool unchanged;  // every marker source holds goes out as it came in
  long bytes;      // what the markers that go out as they came take in the output
};

// With every marker of source saved: whether write_saved_markers would write each one
// unchanged (a JFIF or Adobe header the library writes afresh aside), and the bytes
// of those it writes unchanged.
KeptMarkers kept_markers(j_decompress_ptr source, j_compress_ptr destination, MarkerCopyMode mode,
                         const MarkerEdits& edits, const TransformRequest& request);
