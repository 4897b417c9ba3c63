// Where the fields the transformer reads and patches lie in an EXIF block (the
// TIFF structure of an APP1 "Exif" marker). The block is outside data: every
// offset in it is checked before it is followed, and nothing outside the marker's
// bytes is ever read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/jpeg.h"

// Why a block could not be used; exif_problem_text says it in words.
enum class ExifProblem : int {
  None = 0,
  CutShort,         // no room for a TIFF header
  NoByteOrder,      // neither "II" nor "MM"
  NoTiffMark,       // the header's 42 is missing
  BadPointer,       // an IFD pointer is not one offset
  IfdOutside,       // an IFD table lies (partly) outside the marker
  IfdsOverlap,      // two IFD tables share bytes: a loop, or an IFD inside itself
  RepeatedTag,      // IFD0 has the orientation or an IFD pointer twice
  BadOrientation,   // the orientation is not one SHORT of 1 to 8
  GpsValueOutside,  // a GPS value lies outside the marker, on its header or on an IFD
};

// The words for problem, such as "an IFD lies outside the marker".
const char* exif_problem_text(ExifProblem problem);

// One entry of an IFD table, where the block has it.
struct ExifEntry {
  std::size_t at = 0;  // of its 12 bytes in the TIFF structure; 0: absent
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::uint32_t value = 0;  // the first value of a SHORT or LONG entry, else the offset

  bool present() const { return at != 0; }
};

// The bytes [start, end) of one IFD table in the TIFF structure; end 0: absent.
struct IfdSpan {
  std::size_t start = 0, end = 0;

  bool present() const { return end != 0; }
  std::size_t link() const { return end - 4; }  // where the next IFD's offset is
};

// Every position is counted from the start of the TIFF structure, which is
// kExifHeaderLength bytes into the marker's data.
struct ExifLayout {
  bool big_endian = false;
  IfdSpan ifd0, exif_ifd, gps_ifd, ifd1;
  ExifEntry orientation;                        // in IFD0
  ExifEntry exif_pointer, gps_pointer;          // in IFD0
  ExifEntry pixel_width, pixel_height;          // in the EXIF IFD, SHORT or LONG
  ExifEntry thumbnail_start, thumbnail_length;  // in IFD1, SHORT or LONG
};

// True for an APP1 marker whose data start "Exif\0\0".
bool is_exif_marker(const jpeg_marker_struct& marker);

// The first APP1 "Exif" marker the source kept, or nullptr.
const jpeg_marker_struct* first_exif_marker(j_decompress_ptr source);

// Finds the layout of the EXIF block in the marker data [data, data + length),
// "Exif\0\0" first. Problem None when every IFD table lies inside the marker and
// no two of them share a byte.
ExifProblem read_exif_layout(const JOCTET* data, std::size_t length, ExifLayout* layout);

// The orientation layout holds, 1 when it has none; BadOrientation in *problem
// (and 1) when the entry is not one SHORT of 1 to 8.
int exif_orientation(const ExifLayout& layout, ExifProblem* problem);
