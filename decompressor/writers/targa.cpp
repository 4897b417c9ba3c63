// Uncompressed Targa output, rows top-down: 24-bit true colour, 8-bit indexes with a
// 24-bit colour map when colours are quantized, or 8-bit grayscale. Targa has no
// mapped grayscale kind, so quantized gray indexes go out as their map's values.
#include "decompressor/image_sink.h"
#include "codec/addon_messages.h"
#include "codec/byte_order.h"
#include "codec/checked_size.h"
#include "codec/pixel_rows.h"

namespace {

constexpr std::size_t kHeaderBytes = 18;
constexpr int kMaxColors = 256;
constexpr JDIMENSION kMaxDimension = 0xFFFF;  // the header's width and height hold 16 bits

enum TargaKind { kColourMapped = 1, kTrueColour = 2, kGrayscale = 3 };

struct TargaSink {
  ImageSink pub;  // first: the driver's pointer is also ours
  JSAMPLE* io_row;
  std::size_t io_row_bytes;
  JSAMPROW io_row_pointer;  // row_buffer when the library decodes straight into io_row
};

TargaSink* targa_of(ImageSink* sink) { return reinterpret_cast<TargaSink*>(sink); }

// map_entries 0: no colour map follows.
void write_targa_header(j_decompress_ptr cinfo, ImageSink* sink, TargaKind kind, int map_entries,
                        int pixel_bits) {
  JOCTET header[kHeaderBytes] = {};
  if (map_entries > 0) {
    header[1] = 1;
    put_le16(header + 5, static_cast<unsigned>(map_entries));
    header[7] = 24;
  }
  header[2] = static_cast<JOCTET>(kind);
  put_le16(header + 12, cinfo->output_width);
  put_le16(header + 14, cinfo->output_height);
  header[16] = static_cast<JOCTET>(pixel_bits);
  header[17] = 0x20;  // rows stored top row first
  if (std::fwrite(header, 1, kHeaderBytes, sink->file) != kHeaderBytes)
    ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Blue, green, red per entry.
void write_colour_map(j_decompress_ptr cinfo, ImageSink* sink, int entries) {
  JOCTET map[kMaxColors * 3];
  for (int i = 0; i < entries; ++i) {
    map[i * 3] = cinfo->colormap[2][i];
    map[i * 3 + 1] = cinfo->colormap[1][i];
    map[i * 3 + 2] = cinfo->colormap[0][i];
  }
  std::fwrite(map, 1, static_cast<std::size_t>(entries) * 3, sink->file);
}

void write_io_row(ImageSink* sink) {
  TargaSink* targa = targa_of(sink);
  std::fwrite(targa->io_row, 1, targa->io_row_bytes, sink->file);
}

// The library has decoded the row into io_row as the file wants it (B, G, R, gray
// values or colour indexes).
void put_decoded_row(j_decompress_ptr, ImageSink* sink, JDIMENSION) { write_io_row(sink); }

#ifdef JCS_EXTENSIONS
// True colour is stored B, G, R, an order the library can deliver itself.
constexpr J_COLOR_SPACE kTrueColourSpace = JCS_EXT_BGR;
constexpr auto put_true_colour_row = put_decoded_row;
#else
constexpr J_COLOR_SPACE kTrueColourSpace = JCS_RGB;

// The library's R, G, B in row_buffer becomes B, G, R in io_row.
void put_true_colour_row(j_decompress_ptr cinfo, ImageSink* sink, JDIMENSION) {
  swap_red_and_blue<3>(sink->row_buffer[0], cinfo->output_width, targa_of(sink)->io_row);
  write_io_row(sink);
}
#endif

void put_mapped_gray_row(j_decompress_ptr cinfo, ImageSink* sink, JDIMENSION) {
  indexes_to_gray(sink->row_buffer[0], cinfo->output_width, cinfo->colormap[0],
                  targa_of(sink)->io_row);
  write_io_row(sink);
}

void start_targa(j_decompress_ptr cinfo, ImageSink* sink) {
  if (cinfo->out_color_space == JCS_GRAYSCALE) {
    write_targa_header(cinfo, sink, kGrayscale, 0, 8);
    sink->put_rows = cinfo->quantize_colors ? put_mapped_gray_row : put_decoded_row;
  } else if (cinfo->out_color_space == JCS_RGB && cinfo->quantize_colors) {
    int entries = cinfo->actual_number_of_colors;
    if (entries > kMaxColors) raise_addon_error(common_of(cinfo), TooManyColormapEntries, entries);
    write_targa_header(cinfo, sink, kColourMapped, entries, 8);
    write_colour_map(cinfo, sink, entries);
    sink->put_rows = put_decoded_row;
  } else if (cinfo->out_color_space == kTrueColourSpace) {  // RGB output, see create
    write_targa_header(cinfo, sink, kTrueColour, 0, 24);
    sink->put_rows = put_true_colour_row;
  } else {
    raise_addon_error(common_of(cinfo), TargaOutputColorSpace);
  }
}

// Quantized gray is looked up in the map, and RGB rows are reordered; every other
// row is decoded straight into io_row.
bool needs_row_conversion(j_decompress_ptr cinfo) {
  return (cinfo->out_color_space == JCS_GRAYSCALE && cinfo->quantize_colors) ||
         (cinfo->out_color_space == JCS_RGB && !cinfo->quantize_colors);
}

}  // namespace

ImageSink* create_targa_sink(j_decompress_ptr cinfo) {
  j_common_ptr common = common_of(cinfo);
  auto* targa =
      static_cast<TargaSink*>((*cinfo->mem->alloc_small)(common, JPOOL_IMAGE, sizeof(TargaSink)));
  *targa = TargaSink{};
  targa->pub.start = start_targa;
  targa->pub.finish = flush_sink_file;
  if (cinfo->out_color_space == JCS_RGB && !cinfo->quantize_colors)
    cinfo->out_color_space = kTrueColourSpace;
  jpeg_calc_output_dimensions(cinfo);
  if (cinfo->output_width > kMaxDimension || cinfo->output_height > kMaxDimension)
    ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, kMaxDimension);
  targa->io_row_bytes = checked_product(common, cinfo->output_width, cinfo->output_components,
                                        JERR_WIDTH_OVERFLOW, JDIMENSION(-1));
  targa->io_row =
      static_cast<JSAMPLE*>((*cinfo->mem->alloc_small)(common, JPOOL_IMAGE, targa->io_row_bytes));
  if (needs_row_conversion(cinfo)) {
    targa->pub.row_buffer = (*cinfo->mem->alloc_sarray)(
        common, JPOOL_IMAGE, static_cast<JDIMENSION>(targa->io_row_bytes), 1);
  } else {
    targa->io_row_pointer = targa->io_row;
    targa->pub.row_buffer = &targa->io_row_pointer;
  }
  targa->pub.row_buffer_height = 1;
  return &targa->pub;
}
