/*
 * Builds the decoder's colour map from the global palette of a GIF file or from the pixels of a
 * PPM file. The first byte selects the reader, and both readers pass their colours to
 * add_map_colour, which appends new ones to cinfo->colormap and advances actual_number_of_colors.
 * Input that cannot be used leaves through refuse_map, which does not return, so the readers need
 * no error results.
 */
#include "decompressor/colour_map.h"

#include "codec/addon_messages.h"
#include "frontend/text_input.h"

namespace {

constexpr int kMaxMapColours = 256;

[[noreturn]] void refuse_map(j_decompress_ptr cinfo) {
  raise_addon_error(common_of(cinfo), ColorMapFileInvalid);
}

void add_map_colour(j_decompress_ptr cinfo, int red, int green, int blue) {
  JSAMPROW reds = cinfo->colormap[0];
  JSAMPROW greens = cinfo->colormap[1];
  JSAMPROW blues = cinfo->colormap[2];
  int count = cinfo->actual_number_of_colors;
  // A repeated colour returns before the limit is tested, so a full map of 256 still accepts
  // duplicates.
  for (int i = 0; i < count; ++i) {
    if (GETJSAMPLE(reds[i]) == red && GETJSAMPLE(greens[i]) == green &&
        GETJSAMPLE(blues[i]) == blue) {
      return;
    }
  }
  if (count >= kMaxMapColours) ERREXIT1(cinfo, JERR_QUANT_MANY_COLORS, kMaxMapColours);
  reds[count] = static_cast<JSAMPLE>(red);
  greens[count] = static_cast<JSAMPLE>(green);
  blues[count] = static_cast<JSAMPLE>(blue);
  cinfo->actual_number_of_colors = count + 1;
}

// One byte of binary data; the end of the file is an error wherever data is due.
int read_map_byte(j_decompress_ptr cinfo, std::FILE* file) {
  int byte = std::getc(file);
  if (byte == EOF) refuse_map(cinfo);
  return byte;
}

// An unsigned decimal number after white space, held at the limit of an unsigned
// (so that a maximum beyond it is refused, not wrapped); the character after it is
// consumed.
unsigned read_map_integer(j_decompress_ptr cinfo, std::FILE* file) {
  unsigned value = 0;
  if (read_unsigned_number(file, &value) != NumberRead::Done) refuse_map(cinfo);
  return value;
}

void read_gif_palette(j_decompress_ptr cinfo, std::FILE* file) {
  int header[13];
  // read_colour_map_file has already consumed the G, so 12 of the 13 header bytes remain to be
  // read.
  header[0] = 'G';
  for (int i = 1; i < 13; ++i) header[i] = read_map_byte(cinfo, file);
  if (header[1] != 'I' || header[2] != 'F') refuse_map(cinfo);
  int flags = header[10];
  if ((flags & 0x80) == 0) refuse_map(cinfo);
  // The low three bits give the palette size as a power of two: 0 means 2 entries, 7 means 256.
  int entries = 2 << (flags & 7);
  for (int i = 0; i < entries; ++i) {
    int red = read_map_byte(cinfo, file);
    int green = read_map_byte(cinfo, file);
    int blue = read_map_byte(cinfo, file);
    add_map_colour(cinfo, red, green, blue);
  }
}

void read_ppm_palette(j_decompress_ptr cinfo, std::FILE* file) {
  int format = std::getc(file);
  unsigned width = read_map_integer(cinfo, file);
  unsigned height = read_map_integer(cinfo, file);
  // The one character consumed after this number is the separator, so in a P6 file the next byte
  // is the first red sample.
  unsigned max_value = read_map_integer(cinfo, file);
  if (width == 0 || height == 0 || max_value != 255) refuse_map(cinfo);
  if (format != '3' && format != '6') refuse_map(cinfo);
  // The image may have far more than 256 pixels, as only its distinct colours take up entries.
  for (unsigned row = 0; row < height; ++row) {
    for (unsigned column = 0; column < width; ++column) {
      if (format == '3') {
        // Text values above 255 keep their low 8 bits.
        int red = static_cast<int>(read_map_integer(cinfo, file) & 0xFF);
        int green = static_cast<int>(read_map_integer(cinfo, file) & 0xFF);
        int blue = static_cast<int>(read_map_integer(cinfo, file) & 0xFF);
        add_map_colour(cinfo, red, green, blue);
      } else {
        int red = read_map_byte(cinfo, file);
        int green = read_map_byte(cinfo, file);
        int blue = read_map_byte(cinfo, file);
        add_map_colour(cinfo, red, green, blue);
      }
    }
  }
}

}  // namespace

void read_colour_map_file(j_decompress_ptr cinfo, std::FILE* file) {
  cinfo->colormap = (*cinfo->mem->alloc_sarray)(common_of(cinfo), JPOOL_IMAGE, kMaxMapColours, 3);
  // Must be 0 before the first add_map_colour, which uses it both as search length and as next
  // free index.
  cinfo->actual_number_of_colors = 0;
  switch (std::getc(file)) {
    case 'G':
      read_gif_palette(cinfo, file);
      break;
    case 'P':
      read_ppm_palette(cinfo, file);
      break;
    default:
      refuse_map(cinfo);
  }
}
