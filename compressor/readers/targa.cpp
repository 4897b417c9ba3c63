// Reader for Targa files: colour-mapped, true-colour and grayscale, plain or
// run-length encoded. Bottom-up files are loaded whole into a virtual array before
// the first row goes out; top-down files are read row by row.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "compressor/image_source.h"
#include "codec/addon_messages.h"
#include "codec/byte_order.h"
#include "codec/pixel_rows.h"
#include "codec/progress.h"

namespace {

constexpr int kHeaderBytes = 18;
constexpr unsigned kMaxColors = 256;
constexpr std::size_t kInputBufferBytes = 65536;

struct TargaSource {
  ImageSource pub;                // first: the driver's pointer is also ours
  j_compress_ptr owner;
  JSAMPARRAY palette;             // red, green and blue rows; none without a map
  unsigned palette_entries;       // larger pixel indexes are refused
  jvirt_sarray_ptr image_store;   // bottom-up files: every row in file order
  JDIMENSION rows_delivered;
  void (*read_pixel)(TargaSource* source);
  JSAMPLE pixel[4];               // the current pixel as stored, blue first
  int pixel_bytes;
  int block_left;                 // literal pixels still to read in this packet
  int repeat_left;                // repetitions of pixel still to give
  JDIMENSION (*row_step)(j_compress_ptr cinfo, ImageSource* source);
  JOCTET* input;                  // bytes read ahead from the file
  const JOCTET* next_input;
  std::size_t input_left;
};

TargaSource* targa_of(ImageSource* source) { return reinterpret_cast<TargaSource*>(source); }

j_common_ptr common_of(TargaSource* source) { return common_of(source->owner); }

// Reads ahead into the input buffer, so that bytes and pixels cost no stream call
// each; a file with nothing left ends the program with the library's "Premature end
// of input file", at the same byte where a byte-by-byte read would.
void fill_targa_input(TargaSource* source) {
  source->input_left = std::fread(source->input, 1, kInputBufferBytes, source->pub.file);
  source->next_input = source->input;
  if (source->input_left == 0) ERREXIT(source->owner, JERR_INPUT_EOF);
}

// The next byte of the file.
inline JSAMPLE read_targa_byte(TargaSource* source) {
  if (source->input_left == 0) fill_targa_input(source);
  source->input_left--;
  return *source->next_input++;
}

// The pixel's bytes straight from the buffer when they are all there.
void read_plain_targa_pixel(TargaSource* source) {
  const std::size_t bytes = static_cast<std::size_t>(source->pixel_bytes);
  if (source->input_left < bytes) {
    for (std::size_t i = 0; i < bytes; ++i) source->pixel[i] = read_targa_byte(source);
    return;
  }
  // pixel_bytes is at most 4 once the header is checked; the bound tells the compiler.
  std::memcpy(source->pixel, source->next_input, std::min(bytes, sizeof source->pixel));
  source->next_input += bytes;
  source->input_left -= bytes;
}

// Packets run on across row ends: a repeat packet gives one stored pixel several
// times, a literal packet a run of stored pixels.
void read_packed_targa_pixel(TargaSource* source) {
  if (source->repeat_left > 0) {
    source->repeat_left--;
    return;
  }
  if (--source->block_left < 0) {
    int packet = read_targa_byte(source);
    if (packet & 0x80) {
      source->repeat_left = packet & 0x7F;
      source->block_left = 0;
    } else {
      source->block_left = packet & 0x7F;
    }
  }
  read_plain_targa_pixel(source);
}

// i * 255 / 31 rounded to nearest: a 5-bit channel stretched to 8 bits.
constexpr std::array<JSAMPLE, 32> kFiveBitScale = [] {
  std::array<JSAMPLE, 32> scale{};
  for (int i = 0; i < 32; ++i) scale[i] = static_cast<JSAMPLE>((i * 255 + 15) / 31);
  return scale;
}();

// Pixel converters: count stored pixels to samples of the row.

void convert_gray_pixels(TargaSource*, const JOCTET* stored, JDIMENSION count, JSAMPROW out) {
  std::memcpy(out, stored, count);
}

void convert_mapped_pixels(TargaSource* source, const JOCTET* stored, JDIMENSION count,
                           JSAMPROW out) {
  // An index the map does not cover has no colour.
  if (!indexes_to_rgb(stored, count, source->palette, source->palette_entries, out))
    raise_addon_error(common_of(source), TargaColormapUnsupported);
}

void convert_rgb16_pixels(TargaSource*, const JOCTET* stored, JDIMENSION count, JSAMPROW out) {
  for (; count > 0; --count) {
    unsigned word = le16(stored);
    out[2] = kFiveBitScale[word & 0x1F];
    out[1] = kFiveBitScale[(word >> 5) & 0x1F];
    out[0] = kFiveBitScale[(word >> 10) & 0x1F];
    stored += 2;
    out += 3;
  }
}

// Blue, green, red (and an ignored fourth byte) become red, green, blue.
template <int kPixelBytes>
void convert_bgr_pixels(TargaSource*, const JOCTET* stored, JDIMENSION count, JSAMPROW out) {
  swap_red_and_blue<kPixelBytes>(stored, count, out);
}

using PixelConverter = void (*)(TargaSource* source, const JOCTET* stored, JDIMENSION count,
                                JSAMPROW out);

// Plain rows go from the read-ahead buffer in runs of whole pixels; a pixel cut by
// the end of the buffer comes through pixel, so a short file fails where it would
// byte by byte. Run-length rows decode one pixel at a time.
template <PixelConverter convert, int kSamplesPerPixel>
JDIMENSION convert_targa_row(j_compress_ptr cinfo, ImageSource* pub) {
  TargaSource* source = targa_of(pub);
  JSAMPROW out = pub->row_buffer[0];
  JDIMENSION left = cinfo->image_width;
  if (source->read_pixel != read_plain_targa_pixel) {
    for (; left > 0; --left) {
      (*source->read_pixel)(source);
      convert(source, source->pixel, 1, out);
      out += kSamplesPerPixel;
    }
    return 1;
  }
  const auto bytes = static_cast<std::size_t>(source->pixel_bytes);
  while (left > 0) {
    auto ready = static_cast<JDIMENSION>(std::min<std::size_t>(left, source->input_left / bytes));
    if (ready == 0) {
      read_plain_targa_pixel(source);
      convert(source, source->pixel, 1, out);
      ready = 1;
    } else {
      convert(source, source->next_input, ready, out);
      source->next_input += ready * bytes;
      source->input_left -= ready * bytes;
    }
    out += std::size_t{ready} * kSamplesPerPixel;
    left -= ready;
  }
  return 1;
}

JDIMENSION targa_gray_row(j_compress_ptr cinfo, ImageSource* pub) {
  return convert_targa_row<convert_gray_pixels, 1>(cinfo, pub);
}

JDIMENSION targa_mapped_row(j_compress_ptr cinfo, ImageSource* pub) {
  return convert_targa_row<convert_mapped_pixels, 3>(cinfo, pub);
}

JDIMENSION targa_rgb16_row(j_compress_ptr cinfo, ImageSource* pub) {
  return convert_targa_row<convert_rgb16_pixels, 3>(cinfo, pub);
}

JDIMENSION targa_rgb24_row(j_compress_ptr cinfo, ImageSource* pub) {
  if (targa_of(pub)->pixel_bytes == 4)
    return convert_targa_row<convert_bgr_pixels<4>, 3>(cinfo, pub);
  return convert_targa_row<convert_bgr_pixels<3>, 3>(cinfo, pub);
}

// The last row of the file goes out first.
JDIMENSION targa_stored_row(j_compress_ptr cinfo, ImageSource* pub) {
  TargaSource* source = targa_of(pub);
  JDIMENSION row = cinfo->image_height - source->rows_delivered - 1;
  pub->row_buffer = (*cinfo->mem->access_virt_sarray)(common_of(source), source->image_store,
                                                      row, 1, FALSE);
  source->rows_delivered++;
  return 1;
}

// The first get_rows call of a bottom-up file: decodes every row into the store as
// one extra progress pass, then delivers the stored rows.
JDIMENSION preload_targa_rows(j_compress_ptr cinfo, ImageSource* pub) {
  TargaSource* source = targa_of(pub);
  j_common_ptr common = common_of(source);
  for (JDIMENSION row = 0; row < cinfo->image_height; ++row) {
    report_extra_pass_row(common, row, cinfo->image_height);
    pub->row_buffer =
        (*cinfo->mem->access_virt_sarray)(common, source->image_store, row, 1, TRUE);
    (*source->row_step)(cinfo, pub);
  }
  finish_extra_pass(common);
  pub->get_rows = targa_stored_row;
  source->rows_delivered = 0;
  return (*pub->get_rows)(cinfo, pub);
}

// Reads count 24-bit colour-map entries (blue, green, red) into palette.
void read_targa_palette(TargaSource* source, unsigned count, unsigned entry_bits) {
  if (entry_bits != 24) raise_addon_error(common_of(source), TargaColormapUnsupported);
  for (unsigned i = 0; i < count; ++i) {
    source->palette[2][i] = read_targa_byte(source);
    source->palette[1][i] = read_targa_byte(source);
    source->palette[0][i] = read_targa_byte(source);
  }
}

// Chooses the row step for the image type (run-length flag already removed) and
// returns the number of components; emits the size trace.
int choose_row_step(TargaSource* source, unsigned image_type, unsigned map_type,
                    unsigned width, unsigned height) {
  j_common_ptr cinfo = common_of(source);
  switch (image_type) {
    case 1:
      if (source->pixel_bytes != 1 || map_type != 1) raise_addon_error(cinfo, TargaInvalid);
      source->row_step = targa_mapped_row;
      trace_addon_size(cinfo, TargaInfoColormapped, width, height);
      return 3;
    case 2:
      if (source->pixel_bytes == 2) {
        source->row_step = targa_rgb16_row;
      } else if (source->pixel_bytes == 3 || source->pixel_bytes == 4) {
        source->row_step = targa_rgb24_row;
      } else {
        raise_addon_error(cinfo, TargaInvalid);
      }
      trace_addon_size(cinfo, TargaInfoRgb, width, height);
      return 3;
    case 3:
      if (source->pixel_bytes != 1) raise_addon_error(cinfo, TargaInvalid);
      source->row_step = targa_gray_row;
      trace_addon_size(cinfo, TargaInfoGray, width, height);
      return 1;
    default:
      raise_addon_error(cinfo, TargaInvalid);
  }
}

// Bottom-up files decode into a virtual array first; top-down rows go straight out.
void plan_rows(TargaSource* source, JDIMENSION row_samples, JDIMENSION height, bool top_down) {
  j_common_ptr cinfo = common_of(source);
  jpeg_memory_mgr* mem = source->owner->mem;
  if (top_down) {
    source->pub.row_buffer = (*mem->alloc_sarray)(cinfo, JPOOL_IMAGE, row_samples, 1);
    source->pub.get_rows = source->row_step;
  } else {
    source->image_store =
        (*mem->request_virt_sarray)(cinfo, JPOOL_IMAGE, FALSE, row_samples, height, 1);
    announce_extra_pass(cinfo);
    source->pub.get_rows = preload_targa_rows;
  }
  source->pub.row_buffer_height = 1;
}

void read_targa_header(j_compress_ptr cinfo, ImageSource* pub) {
  TargaSource* source = targa_of(pub);
  source->input = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
      common_of(source), JPOOL_IMAGE, kInputBufferBytes));
  JOCTET header[kHeaderBytes];
  for (JOCTET& byte : header) byte = read_targa_byte(source);
  unsigned id_length = header[0];
  unsigned map_type = header[1];
  unsigned image_type = header[2];
  unsigned first_index = le16(header + 3);
  unsigned map_length = le16(header + 5);
  unsigned map_entry_bits = header[7];
  unsigned width = le16(header + 12);
  unsigned height = le16(header + 14);
  unsigned pixel_bits = header[16] == 15 ? 16 : header[16];
  unsigned descriptor = header[17];
  source->pixel_bytes = static_cast<int>(pixel_bits / 8);

  if (map_type > 1 || source->pixel_bytes < 1 || source->pixel_bytes > 4 ||
      pixel_bits % 8 != 0 || (descriptor & 0xC0) != 0)
    raise_addon_error(common_of(source), TargaInvalid);
  if (image_type > 8) {
    source->read_pixel = read_packed_targa_pixel;
    source->block_left = 0;
    source->repeat_left = 0;
    image_type -= 8;
  } else {
    source->read_pixel = read_plain_targa_pixel;
  }
  int components = choose_row_step(source, image_type, map_type, width, height);
  // No pixels at all is no image, and a zero-width row is one the library cannot hold.
  if (width == 0 || height == 0) raise_addon_error(common_of(source), TargaInvalid);
  plan_rows(source, width * components, height, (descriptor & 0x20) != 0);

  for (unsigned i = 0; i < id_length; ++i) read_targa_byte(source);
  if (map_length > 0) {
    if (map_length > kMaxColors || first_index != 0)
      raise_addon_error(common_of(source), TargaColormapUnsupported);
    source->palette = (*cinfo->mem->alloc_sarray)(common_of(source), JPOOL_IMAGE, map_length, 3);
    source->palette_entries = map_length;
    read_targa_palette(source, map_length, map_entry_bits);
  } else if (map_type != 0) {
    raise_addon_error(common_of(source), TargaInvalid);
  }

  cinfo->in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  cinfo->input_components = components;
  cinfo->data_precision = 8;
  cinfo->image_width = width;
  cinfo->image_height = height;
}

void finish_targa(j_compress_ptr, ImageSource*) {}

}  // namespace

ImageSource* open_targa_source(j_compress_ptr cinfo) {
  auto* source = static_cast<TargaSource*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, sizeof(TargaSource)));
  *source = TargaSource{};
  source->owner = cinfo;
  source->pub.start = read_targa_header;
  source->pub.finish = finish_targa;
  return &source->pub;
}
