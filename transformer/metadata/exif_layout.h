// Where the fields the transformer reads and patches lie in an EXIF block (the
// TIFF structure of an APP1 "Exif" marker). The block is outside data: every
// offset in it is checked before it is followed, and nothing outside the marker's
// bytes is ever read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/jpeg.h"
#include "transformer/metadata/exif_tiff.h"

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
  TooManyIfds,      // more IFD tables than any camera writes
  NoExifHeader,     // the data do not start as an EXIF block
  GpsTangled,       // taking GPS links out makes others appear: tables share values
  EditsTangled,     // an edit undid another: tables share the values they change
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
  // The one form of an orientation that is read and reset.
  bool is_one_short() const { return present() && type == kTiffShort && count == 1; }
};

// The bytes [start, end) of one IFD table in the TIFF structure; end 0: absent.
struct IfdSpan {
  std::size_t start = 0, end = 0;

  bool present() const { return end != 0; }
  std::size_t link() const { return end - 4; }  // where the next IFD's offset is
};

// More tables than IFD0, its chain, and their EXIF, GPS, interoperability and
// sub-IFDs ever hold in a camera's block.
constexpr int kMostIfds = 32;

// A GPS pointer found in some IFD: the entry, the table that holds it, and the GPS
// table it names (absent when that lies outside the marker, where no reader finds it).
struct GpsLink {
  ExifEntry pointer;
  int holder = 0;  // index into ExifLayout::tables
  IfdSpan gps;
};

// Every position is counted from the start of the TIFF structure, which is
// tiff_start bytes into the marker's data.
struct ExifLayout {
  std::size_t tiff_start = 0;
  bool big_endian = false;
  IfdSpan ifd0, exif_ifd, gps_ifd, ifd1;
  ExifEntry orientation;                        // in IFD0
  ExifEntry exif_pointer, gps_pointer;          // in IFD0
  ExifEntry pixel_width, pixel_height;          // in the EXIF IFD, SHORT or LONG
  ExifEntry image_width, image_height;          // in IFD0, SHORT or LONG
  ExifEntry thumbnail_start, thumbnail_length;  // in IFD1, SHORT or LONG
  ExifEntry thumbnail_orientation;              // in IFD1
  ExifEntry thumbnail_width, thumbnail_height;  // in IFD1, SHORT or LONG
  // Every table read, GPS tables included, and every GPS pointer of every table.
  IfdSpan tables[kMostIfds];
  bool is_gps_table[kMostIfds] = {};
  int table_count = 0;
  GpsLink gps_links[kMostIfds];
  int gps_link_count = 0;
};

// Where the TIFF structure starts in marker data that readers take for EXIF: up to
// four bytes of anything, "Exif\0" in any case, one byte more; 0 for other data.
std::size_t exif_tiff_start(const JOCTET* data, std::size_t length);

// True for an APP1 marker whose data readers take for EXIF.
bool is_exif_marker(const jpeg_marker_struct& marker);

// The first EXIF marker the source kept, or nullptr.
const jpeg_marker_struct* first_exif_marker(j_decompress_ptr source);

// Finds the layout of the EXIF block in the marker data [data, data + length),
// its EXIF header first. Problem None when IFD0, the EXIF and GPS IFDs it names and
// IFD1 lie inside the marker and no two tables read share a byte; later tables
// that lie outside are not followed, as no reader can follow them.
ExifProblem read_exif_layout(const JOCTET* data, std::size_t length, ExifLayout* layout);

// The orientation layout holds, 1 when it has none; BadOrientation in *problem
// (and 1) when the entry is not one SHORT of 1 to 8.
int exif_orientation(const ExifLayout& layout, ExifProblem* problem);
