// PNG output through the PNG library, each row encoded as it is decoded: 8-bit gray
// or RGB, or 8-bit palette indexes with the library's colour map when colours are
// quantized; not interlaced, compressed fast (see set_compression). The JPEG file's
// colour profile becomes an iCCP chunk, and its density in dots per inch or per
// centimetre a pHYs chunk.
#include <spng.h>

#include <cstdint>
#include <cstring>

#include "codec/icc_markers.h"
#include "decompressor/image_sink.h"
#include "codec/addon_messages.h"
#include "codec/checked_size.h"
#include "codec/pool_allocator.h"

namespace {

constexpr int kMaxColors = 256;

struct PngSink {
  ImageSink pub;  // first: the driver's pointer is also ours
  spng_ctx* png;
  PoolAllocator* memory;  // the PNG library's memory, in the image pool
  std::size_t row_bytes;
};

PngSink* png_of(ImageSink* sink) { return reinterpret_cast<PngSink*>(sink); }

// Ends the run for a failure of the PNG library: one to write the file as every
// writer reports it, the rest with the PNG library's own words.
void check(j_decompress_ptr cinfo, int status) {
  if (status == 0) return;
  if (status == SPNG_IO_ERROR) ERREXIT(cinfo, JERR_FILE_WRITE);
  raise_addon_error(common_of(cinfo), PngWriterFailed, spng_strerror(status));
}

std::uint8_t color_type_of(j_decompress_ptr cinfo) {
  if (cinfo->out_color_space != JCS_GRAYSCALE && cinfo->out_color_space != JCS_RGB)
    raise_addon_error(common_of(cinfo), PngOutputColorSpace);
  if (cinfo->quantize_colors) return SPNG_COLOR_TYPE_INDEXED;
  return cinfo->out_color_space == JCS_GRAYSCALE ? SPNG_COLOR_TYPE_GRAYSCALE
                                                 : SPNG_COLOR_TYPE_TRUECOLOR;
}

// The library's colour map; a gray map gives gray entries.
void set_palette(j_decompress_ptr cinfo, spng_ctx* png) {
  int entries = cinfo->actual_number_of_colors;
  if (entries > kMaxColors) raise_addon_error(common_of(cinfo), TooManyColormapEntries, entries);
  spng_plte palette{};
  palette.n_entries = static_cast<std::uint32_t>(entries);
  const bool gray = cinfo->out_color_components == 1;
  for (int i = 0; i < entries; ++i) {
    palette.entries[i].red = cinfo->colormap[0][i];
    palette.entries[i].green = cinfo->colormap[gray ? 0 : 1][i];
    palette.entries[i].blue = cinfo->colormap[gray ? 0 : 2][i];
  }
  check(cinfo, spng_set_plte(png, &palette));
}

// Whether profile describes the colours of a PNG file of color_type: a gray one for
// gray images, an RGB one for colour and palette images. A profile of the JPEG
// file's colours stays out of an image decoded to gray, or quantized from gray.
bool profile_fits(const IccProfile& profile, std::uint8_t color_type) {
  constexpr std::size_t kColourSpaceField = 16;
  if (profile.length < kColourSpaceField + 4) return false;
  const char* expected = color_type == SPNG_COLOR_TYPE_GRAYSCALE ? "GRAY" : "RGB ";
  return std::memcmp(profile.data + kColourSpaceField, expected, 4) == 0;
}

void set_profile(j_decompress_ptr cinfo, spng_ctx* png, std::uint8_t color_type) {
  IccProfile profile = read_icc_profile(cinfo);
  if (profile.data == nullptr || !profile_fits(profile, color_type)) return;
  spng_iccp iccp{};
  static constexpr char kName[] = "ICC profile";
  static_assert(sizeof kName <= sizeof iccp.profile_name, "the name fits its field");
  for (std::size_t i = 0; i < sizeof kName; ++i) iccp.profile_name[i] = kName[i];
  // The library only reads the profile; its field is not const.
  iccp.profile = const_cast<char*>(reinterpret_cast<const char*>(profile.data));
  iccp.profile_len = profile.length;
  check(cinfo, spng_set_iccp(png, &iccp));
}

// Dots per inch or per centimetre as pixels per metre; 0 for another unit.
std::uint32_t pixels_per_metre(j_decompress_ptr cinfo, UINT16 density) {
  switch (cinfo->density_unit) {
    case 1: return (std::uint32_t{density} * 5000 + 63) / 127;  // round(density / 0.0254)
    case 2: return std::uint32_t{density} * 100;
    default: return 0;
  }
}

void set_density(j_decompress_ptr cinfo, spng_ctx* png) {
  spng_phys density{pixels_per_metre(cinfo, cinfo->X_density),
                    pixels_per_metre(cinfo, cinfo->Y_density), 1};
  if (density.ppu_x == 0 || density.ppu_y == 0) return;
  check(cinfo, spng_set_phys(png, &density));
}

// Chosen by measurement over the bench corpus and photos, beside vips on one thread:
// zlib level 3 with the Paeth filter on every row is as small as level 4 or 5 and
// far faster than the library's default (level 6, a filter tried per row), which
// takes twice vips' time for 5 % less; decoded photos are smooth, so Paeth is the
// row filter nearly every row would pick. Palette indexes are not numbers that
// predict each other: those rows go unfiltered, a third smaller than with Paeth.
constexpr int kCompressionLevel = 3;

void set_compression(j_decompress_ptr cinfo, spng_ctx* png, std::uint8_t color_type) {
  check(cinfo, spng_set_option(png, SPNG_IMG_COMPRESSION_LEVEL, kCompressionLevel));
  int filter = color_type == SPNG_COLOR_TYPE_INDEXED ? SPNG_FILTER_CHOICE_NONE
                                                     : SPNG_FILTER_CHOICE_PAETH;
  check(cinfo, spng_set_option(png, SPNG_FILTER_CHOICE, filter));
}

// Writes the signature and every chunk before the image data.
void start_png(j_decompress_ptr cinfo, ImageSink* sink) {
  PngSink* png = png_of(sink);
  std::uint8_t color_type = color_type_of(cinfo);
  use_pool_allocator(png->memory);
  spng_alloc allocator{pool_malloc, pool_realloc, pool_calloc, pool_free};
  png->png = spng_ctx_new2(&allocator, SPNG_CTX_ENCODER);
  if (png->png == nullptr) check(cinfo, SPNG_EMEM);
  check(cinfo, spng_set_png_file(png->png, sink->file));
  spng_ihdr header{cinfo->output_width, cinfo->output_height, 8, color_type, 0, 0,
                   SPNG_INTERLACE_NONE};
  check(cinfo, spng_set_ihdr(png->png, &header));
  set_compression(cinfo, png->png, color_type);
  if (color_type == SPNG_COLOR_TYPE_INDEXED) set_palette(cinfo, png->png);
  set_profile(cinfo, png->png, color_type);
  set_density(cinfo, png->png);
  check(cinfo, spng_encode_image(png->png, nullptr, 0, SPNG_FMT_PNG,
                                 SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
}

// The library's row is the PNG row: samples or colour indexes. After the last one
// the PNG library ends the file.
void put_png_row(j_decompress_ptr cinfo, ImageSink* sink, JDIMENSION) {
  PngSink* png = png_of(sink);
  use_pool_allocator(png->memory);
  int status = spng_encode_row(png->png, sink->row_buffer[0], png->row_bytes);
  if (status != SPNG_EOI) check(cinfo, status);
}

}  // namespace

ImageSink* create_png_sink(j_decompress_ptr cinfo) {
  j_common_ptr common = common_of(cinfo);
  auto* png = static_cast<PngSink*>((*cinfo->mem->alloc_small)(common, JPOOL_IMAGE, sizeof(PngSink)));
  *png = PngSink{};
  png->memory = create_pool_allocator(common);
  png->pub.start = start_png;
  png->pub.put_rows = put_png_row;
  png->pub.finish = flush_sink_file;
  jpeg_calc_output_dimensions(cinfo);
  png->row_bytes = checked_product(common, cinfo->output_width, cinfo->output_components,
                                   JERR_WIDTH_OVERFLOW, JDIMENSION(-1));
  png->pub.row_buffer = (*cinfo->mem->alloc_sarray)(common, JPOOL_IMAGE,
                                                    static_cast<JDIMENSION>(png->row_bytes), 1);
  png->pub.row_buffer_height = 1;
  return &png->pub;
}
