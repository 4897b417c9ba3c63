// The BMP reader's own record and the steps its files share: bmp.cpp plans and
// delivers the rows, bmp_header.cpp reads the headers, bmp_pixels.cpp turns stored
// rows into RGB and bmp_rle.cpp decodes run-length data. Only open_bmp_source
// leaves the reader.
#pragma once

#include <cstdint>

#include "compressor/image_source.h"

namespace bmp_reader {

// How the pixels are stored.
enum class Encoding {
  Indexed,     // 1, 4 or 8 bits of colour-map index
  Bgr,         // 24 bits: blue, green, red
  Bgrx,        // 32 bits: blue, green, red and a byte that is ignored
  BitFields,   // 16 or 32 bits cut into red, green and blue by masks
  RunLength8,  // 8-bit indexes, run-length encoded
  RunLength4,  // 4-bit indexes, run-length encoded
};

inline bool is_run_length(Encoding encoding) {
  return encoding == Encoding::RunLength8 || encoding == Encoding::RunLength4;
}

// What the headers say, checked.
struct Layout {
  JDIMENSION width;
  JDIMENSION height;
  bool top_down;
  unsigned pixel_bits;     // 1, 4, 8, 16, 24 or 32
  Encoding encoding;
  std::uint32_t masks[3];  // BitFields: red, green and blue, each contiguous, none overlapping
};

// One colour of a bit-field pixel: (pixel & mask) >> shift, scaled to 0..255.
struct Channel {
  std::uint32_t mask;
  int shift;
  std::uint32_t largest;  // mask >> shift: the channel's full intensity
  const JSAMPLE* scale;   // largest + 1 samples; nullptr for channels above 16 bits
};

struct Source;
using RowConverter = void (*)(Source* source, const JSAMPLE* stored, JSAMPROW out);

struct Source {
  ImageSource pub;               // first: the driver's pointer is also ours
  j_compress_ptr owner;
  JSAMPARRAY palette;            // red, green and blue rows, palette_entries each
  unsigned palette_entries;      // larger pixel indexes are refused
  Channel channels[3];           // BitFields: red, green, blue
  JSAMPROW index_row;            // 1- and 4-bit rows: the indexes unpacked
  RowConverter convert_row;      // a stored (or decoded) row to RGB samples
  unsigned pixel_bits;
  bool run_length;               // the store holds decoded indexes, one byte a pixel
  bool top_down;                 // the first stored row is the top row
  JDIMENSION stored_row_bytes;   // one row in the file or the store, padding included
  jvirt_sarray_ptr image_store;  // bottom-up and run-length files: every row, in file order
  JDIMENSION rows_delivered;
  JSAMPARRAY file_row;           // uncompressed top-down files: the stored row just read
};

inline Source* bmp_of(ImageSource* source) { return reinterpret_cast<Source*>(source); }

inline j_common_ptr common_of(Source* source) { return common_of(source->owner); }

// Fills buffer with count bytes of the file; a short file ends the program with the
// library's "Premature end of input file".
void read_bmp_bytes(Source* source, void* buffer, std::size_t count);

// Reads the headers, the colour map and an embedded colour profile, and skips to the
// first pixel; fills in the palette, the density and pub's profile. Ends the program
// with the reader's message at anything it cannot read.
Layout read_bmp_headers(Source* source);

// Sets up convert_row (and what it needs) for the layout.
void choose_row_converter(Source* source, const Layout& layout);

// Decodes the run-length pixels into image_store, every row in file order, as the
// rows of the extra progress pass.
void decode_run_length_rows(Source* source);

}  // namespace bmp_reader
