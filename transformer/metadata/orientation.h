// Which lossless transform makes a photo upright, by the orientation its camera
// wrote in the first EXIF marker.
#pragma once

#include "codec/jpeg.h"
#include "transformer/metadata/exif_layout.h"
#include "transformer/engine/transform.h"

// The transform that turns an image stored with EXIF orientation value (1 to 8)
// upright: 2 flip horizontal, 3 rotate 180, 4 flip vertical, 5 transpose, 6
// rotate 90, 7 transverse, 8 rotate 270; None for 1 and any other value.
TransformKind upright_transform(int orientation);

struct UprightChoice {
  TransformKind kind;
  ExifProblem problem;  // None, or why the orientation was taken as 1
};

// After jpeg_read_header with the APP1 markers kept: the transform that makes the
// source upright by its first EXIF marker. None when it has no such marker, no
// orientation, or (with the problem) a block that cannot be read.
UprightChoice choose_upright_transform(j_decompress_ptr source);

// After jpeg_read_header with the APP1 markers kept: the orientation the source is
// stored with, as a viewer reads it (the first EXIF marker's, or else an XMP
// packet's); 1 when neither says, or the EXIF block cannot be read.
int stored_orientation(j_decompress_ptr source);

// What happens to a damaged EXIF block, for the warning.
enum class ExifConsequence { TakenAsUpright, LeftOut, LeftOutUnedited };

// Prints "<program>: damaged EXIF block (<problem>): orientation taken as 1", or
// "...: left out, so that no GPS position remains" or "...: left out rather than
// written half edited", on the error stream.
void warn_about_exif(ExifProblem problem, ExifConsequence consequence);
