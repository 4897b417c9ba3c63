// Uncompressed Windows or OS/2 BMP output: 24-bit colour, or 8-bit indexes with a
// 256-entry palette. BMP stores the bottom row first, so the image is kept whole in
// a virtual array and the file is written in finish, as one extra progress pass.
#include <cstdint>
#include <cstring>

#include "decompressor/image_sink.h"
#include "codec/addon_messages.h"
#include "codec/byte_order.h"
#include "codec/checked_size.h"
#include "codec/pixel_rows.h"
#include "codec/progress.h"

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kWindowsInfoBytes = 40;
constexpr std::size_t kOs2InfoBytes = 12;
constexpr int kPaletteEntries = 256;
// The file size field holds 32 bits; a larger file could not say its own size.
constexpr std::size_t kMaxFileBytes = 0xFFFFFFFF;
// The OS/2 core header holds the width and height in 16 bits.
constexpr JDIMENSION kMaxOs2Dimension = 0xFFFF;

struct BmpSink {
  ImageSink pub;  // first: the driver's pointer is also ours
  bool os2_style;
  jvirt_sarray_ptr image_rows;  // every row in file order and padded, top row first
  JDIMENSION data_width;        // pixel bytes of one row
  JDIMENSION row_width;         // data_width rounded up to a multiple of 4
  int pad_bytes;
  JDIMENSION next_row;
  JSAMPROW filling_row;  // row next_row of image_rows, where the library decodes to
};

BmpSink* bmp_of(ImageSink* sink) { return reinterpret_cast<BmpSink*>(sink); }

// Points filling_row at row next_row of image_rows, while there is one.
void take_next_row(j_decompress_ptr cinfo, BmpSink* bmp) {
  if (bmp->next_row >= cinfo->output_height) return;
  bmp->filling_row = (*cinfo->mem->access_virt_sarray)(common_of(cinfo), bmp->image_rows,
                                                       bmp->next_row, 1, TRUE)[0];
}

// The library has decoded the row into filling_row in file order (B, G, R, or gray
// values, or colour indexes); only the padding is left to store.
void put_decoded_row(j_decompress_ptr cinfo, ImageSink* sink, JDIMENSION) {
  BmpSink* bmp = bmp_of(sink);
  std::memset(bmp->filling_row + bmp->data_width, 0, static_cast<std::size_t>(bmp->pad_bytes));
  bmp->next_row++;
  take_next_row(cinfo, bmp);
}

#ifndef JCS_EXTENSIONS
// A library without BGR output: the colour row arrives in row_buffer as RGB.
void put_colour_row(j_decompress_ptr cinfo, ImageSink* sink, JDIMENSION rows) {
  swap_red_and_blue<3>(sink->row_buffer[0], cinfo->output_width, bmp_of(sink)->filling_row);
  put_decoded_row(cinfo, sink, rows);
}
#endif

bool has_palette(j_decompress_ptr cinfo) {
  return cinfo->out_color_space == JCS_GRAYSCALE || cinfo->quantize_colors;
}

std::size_t header_bytes(j_decompress_ptr cinfo, bool os2_style) {
  std::size_t bytes = kFileHeaderBytes + (os2_style ? kOs2InfoBytes : kWindowsInfoBytes);
  if (has_palette(cinfo)) bytes += kPaletteEntries * (os2_style ? 3 : 4);
  return bytes;
}

void write_header_block(j_decompress_ptr cinfo, ImageSink* sink, const JOCTET* bytes,
                        std::size_t count) {
  if (std::fwrite(bytes, 1, count, sink->file) != count) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Pixels per metre for the JPEG file's density; only dots per centimetre converts.
std::uint32_t pixels_per_metre(j_decompress_ptr cinfo, UINT16 density) {
  return cinfo->density_unit == 2 ? std::uint32_t{density} * 100 : 0;
}

void write_headers(j_decompress_ptr cinfo, BmpSink* bmp) {
  std::size_t offset = header_bytes(cinfo, bmp->os2_style);
  unsigned pixel_bits = has_palette(cinfo) ? 8 : 24;
  JOCTET file_header[kFileHeaderBytes] = {'B', 'M'};
  put_le32(file_header + 2,
           static_cast<std::uint32_t>(offset + std::size_t{bmp->row_width} * cinfo->output_height));
  put_le32(file_header + 10, static_cast<std::uint32_t>(offset));
  write_header_block(cinfo, &bmp->pub, file_header, sizeof file_header);

  JOCTET info[kWindowsInfoBytes] = {};
  if (bmp->os2_style) {
    put_le32(info, kOs2InfoBytes);
    put_le16(info + 4, cinfo->output_width);
    put_le16(info + 6, cinfo->output_height);
    put_le16(info + 8, 1);
    put_le16(info + 10, pixel_bits);
    write_header_block(cinfo, &bmp->pub, info, kOs2InfoBytes);
  } else {
    put_le32(info, kWindowsInfoBytes);
    put_le32(info + 4, cinfo->output_width);
    put_le32(info + 8, cinfo->output_height);
    put_le16(info + 12, 1);
    put_le16(info + 14, pixel_bits);
    put_le32(info + 24, pixels_per_metre(cinfo, cinfo->X_density));
    put_le32(info + 28, pixels_per_metre(cinfo, cinfo->Y_density));
    put_le32(info + 32, has_palette(cinfo) ? kPaletteEntries : 0);
    write_header_block(cinfo, &bmp->pub, info, kWindowsInfoBytes);
  }
}

// 256 entries of blue, green, red (and a zero byte in the Windows layout): the colour
// map when there is one, else a gray ramp; unused entries are zero.
void write_palette(j_decompress_ptr cinfo, BmpSink* bmp) {
  const int entry_bytes = bmp->os2_style ? 3 : 4;
  JOCTET palette[kPaletteEntries * 4] = {};
  if (cinfo->colormap != nullptr) {
    int count = cinfo->actual_number_of_colors;
    if (count > kPaletteEntries) raise_addon_error(common_of(cinfo), TooManyColormapEntries, count);
    bool colour = cinfo->out_color_components == 3;
    for (int i = 0; i < count; ++i) {
      JOCTET* entry = palette + i * entry_bytes;
      entry[0] = cinfo->colormap[colour ? 2 : 0][i];
      entry[1] = cinfo->colormap[colour ? 1 : 0][i];
      entry[2] = cinfo->colormap[0][i];
    }
  } else {
    for (int i = 0; i < kPaletteEntries; ++i) {
      JOCTET* entry = palette + i * entry_bytes;
      entry[0] = entry[1] = entry[2] = static_cast<JOCTET>(i);
    }
  }
  std::fwrite(palette, 1, static_cast<std::size_t>(kPaletteEntries) * entry_bytes, bmp->pub.file);
}

// The array exists once jpeg_start_decompress has set it up.
void start_bmp(j_decompress_ptr cinfo, ImageSink* sink) { take_next_row(cinfo, bmp_of(sink)); }

void finish_bmp(j_decompress_ptr cinfo, ImageSink* sink) {
  BmpSink* bmp = bmp_of(sink);
  j_common_ptr common = common_of(cinfo);
  write_headers(cinfo, bmp);
  if (has_palette(cinfo)) write_palette(cinfo, bmp);
  const JDIMENSION height = cinfo->output_height;
  for (JDIMENSION written = 0; written < height; ++written) {
    report_extra_pass_row(common, static_cast<long>(written), static_cast<long>(height));
    JSAMPARRAY row = (*cinfo->mem->access_virt_sarray)(common, bmp->image_rows,
                                                       height - 1 - written, 1, FALSE);
    std::fwrite(row[0], 1, bmp->row_width, sink->file);
  }
  finish_extra_pass(common);
  flush_sink_file(cinfo, sink);
}

// Sizes the rows and refuses an image whose file would outgrow the size field.
void plan_rows(j_decompress_ptr cinfo, BmpSink* bmp) {
  j_common_ptr common = common_of(cinfo);
  std::size_t data_width = checked_product(common, cinfo->output_width, cinfo->output_components,
                                           JERR_WIDTH_OVERFLOW, kMaxFileBytes);
  std::size_t row_width = checked_sum(common, data_width, 3, JERR_WIDTH_OVERFLOW, kMaxFileBytes) &
                          ~std::size_t{3};
  std::size_t image_bytes =
      checked_product(common, row_width, cinfo->output_height, JERR_WIDTH_OVERFLOW, kMaxFileBytes);
  checked_sum(common, image_bytes, header_bytes(cinfo, bmp->os2_style), JERR_WIDTH_OVERFLOW,
              kMaxFileBytes);
  bmp->data_width = static_cast<JDIMENSION>(data_width);
  bmp->row_width = static_cast<JDIMENSION>(row_width);
  bmp->pad_bytes = static_cast<int>(row_width - data_width);
}

// Chooses the row step for the output colour space; anything but gray and RGB ends
// the run. Colour rows are stored B, G, R: a library that can deliver that order
// decodes straight into the image array, so no row step copies anything.
void choose_row_step(j_decompress_ptr cinfo, BmpSink* bmp) {
  J_COLOR_SPACE space = cinfo->out_color_space;
  if (space == JCS_GRAYSCALE || (space == JCS_RGB && cinfo->quantize_colors)) {
    bmp->pub.put_rows = put_decoded_row;
  } else if (space == JCS_RGB) {
#ifdef JCS_EXTENSIONS
    cinfo->out_color_space = JCS_EXT_BGR;
    bmp->pub.put_rows = put_decoded_row;
#else
    bmp->pub.put_rows = put_colour_row;
#endif
  } else {
    raise_addon_error(common_of(cinfo), BmpOutputColorSpace);
  }
}

}  // namespace

ImageSink* create_bmp_sink(j_decompress_ptr cinfo, bool os2_style) {
  j_common_ptr common = common_of(cinfo);
  auto* bmp = static_cast<BmpSink*>((*cinfo->mem->alloc_small)(common, JPOOL_IMAGE, sizeof(BmpSink)));
  *bmp = BmpSink{};
  bmp->pub.start = start_bmp;
  bmp->pub.finish = finish_bmp;
  bmp->os2_style = os2_style;
  choose_row_step(cinfo, bmp);
  jpeg_calc_output_dimensions(cinfo);
  if (os2_style &&
      (cinfo->output_width > kMaxOs2Dimension || cinfo->output_height > kMaxOs2Dimension)) {
    ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, kMaxOs2Dimension);
  }
  plan_rows(cinfo, bmp);
  bmp->image_rows = (*cinfo->mem->request_virt_sarray)(common, JPOOL_IMAGE, FALSE, bmp->row_width,
                                                       cinfo->output_height, 1);
  bmp->next_row = 0;
  announce_extra_pass(common);
  if (bmp->pub.put_rows == put_decoded_row) {
    bmp->pub.row_buffer = &bmp->filling_row;  // re-pointed at each next row
  } else {
    bmp->pub.row_buffer = (*cinfo->mem->alloc_sarray)(common, JPOOL_IMAGE, bmp->data_width, 1);
  }
  bmp->pub.row_buffer_height = 1;
  return &bmp->pub;
}
