// Reader for PNG files through the PNG library: gray, gray with alpha, RGB, RGBA and
// colour-mapped images of 1 to 16 bits, plain or interlaced. Samples are scaled to
// 8 bits with rounding, transparency is composited onto white, and gray images and
// palettes of grays give one component. Interlaced files are loaded whole into a
// virtual array before the first row goes out; the others are read row by row.
#include <spng.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/icc_markers.h"
#include "compressor/image_source.h"
#include "codec/addon_messages.h"
#include "codec/input_limits.h"
#include "codec/checked_size.h"
#include "codec/pool_allocator.h"
#include "codec/progress.h"

namespace {

// Chunks other than the image data are kept in memory, some of them decompressed:
// one decompresses to at most 16 MiB (a colour profile the JPEG markers can carry
// fits), and all of them together take at most 32 MiB.
constexpr std::size_t kChunkLimit = std::size_t{16} << 20;
constexpr std::size_t kChunkCacheLimit = std::size_t{32} << 20;
constexpr int kMaxColors = 256;
constexpr JSAMPLE kWhite = 255;

// The seven passes of an interlaced image: the first row and column of each and
// the steps between its rows and columns.
constexpr int kPasses = 7;
constexpr JDIMENSION kPassRowStart[kPasses] = {0, 0, 4, 0, 2, 0, 1};
constexpr JDIMENSION kPassRowStep[kPasses] = {8, 8, 8, 4, 4, 2, 2};
constexpr JDIMENSION kPassColumnStart[kPasses] = {0, 4, 0, 2, 0, 1, 0};
constexpr JDIMENSION kPassColumnStep[kPasses] = {8, 8, 4, 4, 2, 2, 1};
constexpr JDIMENSION kMaxRowGap = 8;  // rows from one row of the first pass to the next

struct PngSource;

// Converts count pixels of a decoded scanline to samples at out, step pixels apart.
using PixelConverter = void (*)(const PngSource* source, const JOCTET* in, JDIMENSION count,
                                JSAMPROW out, JDIMENSION step);

struct PngSource {
  ImageSource pub;               // first: the driver's pointer is also ours
  j_compress_ptr owner;
  spng_ctx* png;
  PoolAllocator* memory;         // the PNG library's memory, in the image pool
  int bit_depth;
  int components;                // of the output: 1 or 3
  PixelConverter convert;
  JOCTET* scanline;              // one scanline as the file stores it
  std::size_t scanline_bytes;
  JSAMPARRAY map;                // samples of up to 8 bits and palette indexes -> output
  unsigned map_entries;          // larger palette indexes are refused
  bool keyed;                    // pixels of the key colour (tRNS) are transparent
  std::uint16_t key[3];
  jvirt_sarray_ptr image_store;  // interlaced files: the whole image
  JDIMENSION rows_taken;         // rows of image_store the passes have reached
  JDIMENSION next_row;
  long scanlines;                // of all passes
};

PngSource* png_of(ImageSource* source) { return reinterpret_cast<PngSource*>(source); }

j_common_ptr common_of(const PngSource* source) {
  return reinterpret_cast<j_common_ptr>(source->owner);
}

// Ends the run for a failure of the PNG library: a file cut short as every reader
// reports it, a size beyond the codec library's as the other readers do, the rest
// with the PNG library's own words.
void check(const PngSource* source, int status) {
  if (status == 0) return;
  switch (status) {
    case SPNG_IO_EOF:
    case SPNG_EOF:
      ERREXIT(source->owner, JERR_INPUT_EOF);
      break;
    case SPNG_IO_ERROR:
      ERREXIT(source->owner, JERR_FILE_READ);
      break;
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
      ERREXIT1(source->owner, JERR_IMAGE_TOO_BIG, JPEG_MAX_DIMENSION);
      break;
    case SPNG_ECHUNK_LIMITS:
    case SPNG_EMEM:
      raise_addon_error(common_of(source), PngBeyondLimits);
  }
  raise_addon_error(common_of(source), PngInvalid, spng_strerror(status));
}

// Decodes the next scanline into out; the last one of the image also reports the
// end of the image, which is no failure.
void decode_scanline(const PngSource* source, JOCTET* out) {
  use_pool_allocator(source->memory);
  int status = spng_decode_scanline(source->png, out, source->scanline_bytes);
  if (status != SPNG_EOI) check(source, status);
}

// The sample of depth bits (1, 2, 4 or 8) at index; PNG packs them from the high bit.
inline unsigned packed_sample(const JOCTET* in, JDIMENSION index, int depth) {
  if (depth == 8) return in[index];
  std::size_t bit = static_cast<std::size_t>(index) * depth;
  return (in[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

// 16-bit samples come in the machine's byte order.
inline unsigned wide_sample(const JOCTET* in, std::size_t index) {
  std::uint16_t value;
  std::memcpy(&value, in + 2 * index, sizeof value);
  return value;
}

// round(v * 255 / 65535)
inline JSAMPLE narrow_sample(unsigned v) { return static_cast<JSAMPLE>((v + 128) / 257); }

// Sample v of alpha a (both 0..maximum) composited onto white and scaled to 8 bits:
// round(255 * (v * a + maximum * (maximum - a)) / maximum^2).
inline JSAMPLE over_white(std::uint32_t v, std::uint32_t a, std::uint32_t maximum) {
  std::uint64_t square = std::uint64_t{maximum} * maximum;
  std::uint64_t scaled = 255 * (std::uint64_t{v} * a + std::uint64_t{maximum} * (maximum - a));
  return static_cast<JSAMPLE>((scaled + (square - 1) / 2) / square);
}

// Gray samples of up to 8 bits and palette indexes, looked up in the map.
void convert_mapped(const PngSource* source, const JOCTET* in, JDIMENSION count, JSAMPROW out,
                    JDIMENSION step) {
  const int depth = source->bit_depth;
  const int components = source->components;
  const JDIMENSION advance = step * static_cast<JDIMENSION>(components);
  for (JDIMENSION k = 0; k < count; ++k, out += advance) {
    unsigned index = packed_sample(in, k, depth);
    if (index >= source->map_entries) raise_addon_error(common_of(source), PngIndexBeyondPalette);
    for (int c = 0; c < components; ++c) out[c] = source->map[c][index];
  }
}

// 8-bit RGB, with the key colour turned white.
void convert_colour(const PngSource* source, const JOCTET* in, JDIMENSION count, JSAMPROW out,
                    JDIMENSION step) {
  const JDIMENSION advance = step * 3;
  for (JDIMENSION k = 0; k < count; ++k, in += 3, out += advance) {
    bool transparent =
        source->keyed && in[0] == source->key[0] && in[1] == source->key[1] && in[2] == source->key[2];
    out[0] = transparent ? kWhite : in[0];
    out[1] = transparent ? kWhite : in[1];
    out[2] = transparent ? kWhite : in[2];
  }
}

// 16-bit gray or RGB, with the key colour turned white.
void convert_wide(const PngSource* source, const JOCTET* in, JDIMENSION count, JSAMPROW out,
                  JDIMENSION step) {
  const int components = source->components;
  const JDIMENSION advance = step * static_cast<JDIMENSION>(components);
  for (JDIMENSION k = 0; k < count; ++k, out += advance) {
    std::size_t first = static_cast<std::size_t>(k) * components;
    bool transparent = source->keyed;
    for (int c = 0; c < components && transparent; ++c)
      transparent = wide_sample(in, first + c) == source->key[c];
    for (int c = 0; c < components; ++c)
      out[c] = transparent ? kWhite : narrow_sample(wide_sample(in, first + c));
  }
}

// 8-bit gray or RGB, each followed by its alpha.
void convert_alpha(const PngSource* source, const JOCTET* in, JDIMENSION count, JSAMPROW out,
                   JDIMENSION step) {
  const int components = source->components;
  const JDIMENSION advance = step * static_cast<JDIMENSION>(components);
  for (JDIMENSION k = 0; k < count; ++k, in += components + 1, out += advance) {
    unsigned alpha = in[components];
    for (int c = 0; c < components; ++c) out[c] = over_white(in[c], alpha, 255);
  }
}

// 16-bit gray or RGB, each followed by its alpha.
void convert_wide_alpha(const PngSource* source, const JOCTET* in, JDIMENSION count,
                        JSAMPROW out, JDIMENSION step) {
  const int components = source->components;
  const JDIMENSION advance = step * static_cast<JDIMENSION>(components);
  for (JDIMENSION k = 0; k < count; ++k, out += advance) {
    std::size_t first = static_cast<std::size_t>(k) * (components + 1);
    unsigned alpha = wide_sample(in, first + components);
    for (int c = 0; c < components; ++c)
      out[c] = over_white(wide_sample(in, first + c), alpha, 65535);
  }
}

// What each colour type is made of and becomes.
struct PngKind {
  int color_type;
  int channels;    // samples per pixel in the file
  int components;  // of the output; a palette of grays gives 1 instead
  AddonMessageCode trace;
  PixelConverter narrow;  // depths up to 8
  PixelConverter wide;    // depth 16
};

constexpr PngKind kPngKinds[] = {
    {SPNG_COLOR_TYPE_GRAYSCALE, 1, 1, PngInfoGray, convert_mapped, convert_wide},
    {SPNG_COLOR_TYPE_TRUECOLOR, 3, 3, PngInfoRgb, convert_colour, convert_wide},
    {SPNG_COLOR_TYPE_INDEXED, 1, 3, PngInfoColormapped, convert_mapped, nullptr},
    {SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 2, 1, PngInfoGrayAlpha, convert_alpha, convert_wide_alpha},
    {SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 4, 3, PngInfoRgbAlpha, convert_alpha, convert_wide_alpha},
};

const PngKind& kind_of(const PngSource* source, const spng_ihdr& header) {
  for (const PngKind& kind : kPngKinds) {
    if (kind.color_type == header.color_type) return kind;
  }
  // The library has checked the header; this is for a library that lets more through.
  check(source, SPNG_ECOLOR_TYPE);
  return kPngKinds[0];
}

// Gray values of every sample of up to 8 bits, the key value white.
void build_gray_map(PngSource* source) {
  const unsigned entries = 1u << source->bit_depth;
  for (unsigned v = 0; v < entries; ++v)
    source->map[0][v] = static_cast<JSAMPLE>(v * 255 / (entries - 1));
  if (source->keyed && source->key[0] < entries) source->map[0][source->key[0]] = kWhite;
  source->map_entries = entries;
}

// The palette's colours composited onto white by their tRNS alpha; one component
// when all of them come out gray.
void build_palette_map(PngSource* source) {
  spng_plte palette;
  check(source, spng_get_plte(source->png, &palette));
  spng_trns transparency{};
  int status = spng_get_trns(source->png, &transparency);
  if (status != SPNG_ECHUNKAVAIL) check(source, status);
  bool gray = true;
  const unsigned entries = std::min<unsigned>(palette.n_entries, kMaxColors);
  for (unsigned i = 0; i < entries; ++i) {
    const spng_plte_entry& entry = palette.entries[i];
    unsigned alpha = i < transparency.n_type3_entries ? transparency.type3_alpha[i] : 255;
    source->map[0][i] = over_white(entry.red, alpha, 255);
    source->map[1][i] = over_white(entry.green, alpha, 255);
    source->map[2][i] = over_white(entry.blue, alpha, 255);
    gray = gray && source->map[0][i] == source->map[1][i] && source->map[1][i] == source->map[2][i];
  }
  source->map_entries = entries;
  if (gray) source->components = 1;
}

// The tRNS colour of a gray or RGB image, when there is one.
void take_key(PngSource* source, int color_type) {
  spng_trns transparency{};
  int status = spng_get_trns(source->png, &transparency);
  if (status == SPNG_ECHUNKAVAIL) return;
  check(source, status);
  source->keyed = true;
  if (color_type == SPNG_COLOR_TYPE_GRAYSCALE) {
    source->key[0] = transparency.gray;
  } else {
    source->key[0] = transparency.red;
    source->key[1] = transparency.green;
    source->key[2] = transparency.blue;
  }
}

// X_density and Y_density hold 16 bits; a larger value would wrap to nonsense.
UINT16 dots_per_cm(std::uint32_t pixels_per_metre) {
  return static_cast<UINT16>(std::min<std::uint32_t>(pixels_per_metre / 100, 65535));
}

// A pHYs chunk in pixels per metre becomes the density in dots per centimetre; one
// that gives only the aspect ratio is left out.
void take_density(PngSource* source) {
  spng_phys physical;
  int status = spng_get_phys(source->png, &physical);
  if (status == SPNG_ECHUNKAVAIL) return;
  check(source, status);
  if (physical.unit_specifier != 1 || physical.ppu_x == 0 || physical.ppu_y == 0) return;
  source->owner->X_density = dots_per_cm(physical.ppu_x);
  source->owner->Y_density = dots_per_cm(physical.ppu_y);
  source->owner->density_unit = 2;
}

// An iCCP profile goes to the driver, which writes it as APP2 markers.
void take_profile(PngSource* source) {
  spng_iccp profile;
  int status = spng_get_iccp(source->png, &profile);
  if (status == SPNG_ECHUNKAVAIL) return;
  check(source, status);
  // Refused here rather than when the markers are written, before the output exists.
  if (profile.profile_len > kMaxIccProfileBytes)
    raise_addon_error(common_of(source), IccProfileTooLarge);
  source->pub.icc_profile = reinterpret_cast<const JOCTET*>(profile.profile);
  source->pub.icc_length = static_cast<unsigned>(profile.profile_len);
}

// Scanlines of all passes; a pass without columns or rows has none.
long count_scanlines(JDIMENSION width, JDIMENSION height) {
  long scanlines = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    if (width > kPassColumnStart[pass] && height > kPassRowStart[pass])
      scanlines += (height - kPassRowStart[pass] + kPassRowStep[pass] - 1) / kPassRowStep[pass];
  }
  return scanlines;
}

// Row y of the image store, for writing. The codec library lets a writer skip no
// row, so the rows the first pass jumps over are taken on the way, still zero.
JSAMPROW take_stored_row(PngSource* source, JDIMENSION y) {
  j_common_ptr cinfo = common_of(source);
  jpeg_memory_mgr* mem = source->owner->mem;
  while (source->rows_taken < y) {
    JDIMENSION rows = std::min(kMaxRowGap, y - source->rows_taken);
    (*mem->access_virt_sarray)(cinfo, source->image_store, source->rows_taken, rows, TRUE);
    source->rows_taken += rows;
  }
  source->rows_taken = std::max(source->rows_taken, y + 1);
  return (*mem->access_virt_sarray)(cinfo, source->image_store, y, 1, TRUE)[0];
}

// Rows of a plain file go out as they are decoded.
JDIMENSION read_png_row(j_compress_ptr, ImageSource* pub) {
  PngSource* source = png_of(pub);
  decode_scanline(source, source->scanline);
  (*source->convert)(source, source->scanline, source->owner->image_width, pub->row_buffer[0], 1);
  return 1;
}

// 8-bit gray or RGB without a key colour: the scanline is the row.
JDIMENSION read_direct_png_row(j_compress_ptr, ImageSource* pub) {
  decode_scanline(png_of(pub), pub->row_buffer[0]);
  return 1;
}

// The loaded rows of an interlaced file, top row first, handed over where they lie.
JDIMENSION read_stored_png_row(j_compress_ptr cinfo, ImageSource* pub) {
  PngSource* source = png_of(pub);
  pub->row_buffer = (*cinfo->mem->access_virt_sarray)(
      common_of(source), source->image_store, source->next_row++, 1, FALSE);
  return 1;
}

// The first get_rows call of an interlaced file: decodes every pass into the image
// store as one extra progress pass, then hands over to the stored rows.
JDIMENSION load_interlaced_png(j_compress_ptr cinfo, ImageSource* pub) {
  PngSource* source = png_of(pub);
  j_common_ptr common = common_of(source);
  const JDIMENSION width = cinfo->image_width;
  for (long done = 0; done < source->scanlines; ++done) {
    report_extra_pass_row(common, done, source->scanlines);
    spng_row_info where;
    check(source, spng_get_row_info(source->png, &where));
    if (where.pass < 0 || where.pass >= kPasses || where.row_num >= cinfo->image_height)
      check(source, SPNG_EINTERNAL);
    decode_scanline(source, source->scanline);
    JDIMENSION first = kPassColumnStart[where.pass], step = kPassColumnStep[where.pass];
    JSAMPROW row = take_stored_row(source, where.row_num);
    (*source->convert)(source, source->scanline, (width - first + step - 1) / step,
                       row + first * static_cast<JDIMENSION>(source->components), step);
  }
  finish_extra_pass(common);
  pub->get_rows = read_stored_png_row;
  return read_stored_png_row(cinfo, pub);
}

// Sets up the row steps once the colour type and the output components are known.
void plan_rows(PngSource* source, const spng_ihdr& header, const PngKind& kind) {
  j_common_ptr cinfo = common_of(source);
  jpeg_memory_mgr* mem = source->owner->mem;
  const JDIMENSION width = header.width;
  std::size_t bits = checked_product(cinfo, width, kind.channels * header.bit_depth,
                                     JERR_WIDTH_OVERFLOW);
  source->scanline_bytes = bits / 8 + (bits % 8 != 0);
  JDIMENSION row_samples = static_cast<JDIMENSION>(
      checked_product(cinfo, width, source->components, JERR_WIDTH_OVERFLOW, JDIMENSION(-1)));
  bool direct = header.bit_depth == 8 && !source->keyed &&
                (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE ||
                 header.color_type == SPNG_COLOR_TYPE_TRUECOLOR);
  if (header.interlace_method != SPNG_INTERLACE_NONE) {
    source->image_store = (*mem->request_virt_sarray)(cinfo, JPOOL_IMAGE, TRUE, row_samples,
                                                      header.height, kMaxRowGap);
    source->scanlines = count_scanlines(width, header.height);
    source->pub.get_rows = load_interlaced_png;
    announce_extra_pass(cinfo);
  } else if (direct) {
    source->pub.get_rows = read_direct_png_row;
  } else {
    source->pub.get_rows = read_png_row;
  }
  if (source->pub.get_rows != read_direct_png_row)
    source->scanline = static_cast<JOCTET*>(
        (*mem->alloc_large)(cinfo, JPOOL_IMAGE, source->scanline_bytes));
  if (source->image_store == nullptr)
    source->pub.row_buffer = (*mem->alloc_sarray)(cinfo, JPOOL_IMAGE, row_samples, 1);
  source->pub.row_buffer_height = 1;
}

// Reads the chunks up to the image data and starts its decoding.
void start_png_decoding(PngSource* source) {
  use_pool_allocator(source->memory);
  spng_alloc allocator{pool_malloc, pool_realloc, pool_calloc, pool_free};
  source->png = spng_ctx_new2(&allocator, 0);
  if (source->png == nullptr) check(source, SPNG_EMEM);
  check(source, spng_set_image_limits(source->png, JPEG_MAX_DIMENSION, JPEG_MAX_DIMENSION));
  check(source, spng_set_chunk_limits(source->png, kChunkLimit, kChunkCacheLimit));
  // Damage anywhere is refused, in the chunks an image can do without too.
  check(source, spng_set_crc_action(source->png, SPNG_CRC_ERROR, SPNG_CRC_ERROR));
  check(source, spng_set_png_file(source->png, source->pub.file));
  check(source, spng_decode_image(source->png, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE));
}

void read_png_header(j_compress_ptr cinfo, ImageSource* pub) {
  PngSource* source = png_of(pub);
  start_png_decoding(source);
  spng_ihdr header;
  check(source, spng_get_ihdr(source->png, &header));
  // A flat image compresses as well as a bomb does: only its size can tell.
  refuse_pixels_beyond_limit(common_of(source), header.width, header.height, pub->pixel_limit);
  const PngKind& kind = kind_of(source, header);
  source->bit_depth = header.bit_depth;
  source->components = kind.components;
  source->convert = header.bit_depth == 16 ? kind.wide : kind.narrow;
  if (source->convert == nullptr) check(source, SPNG_EBIT_DEPTH);
  source->map = (*cinfo->mem->alloc_sarray)(common_of(source), JPOOL_IMAGE, kMaxColors, 3);
  if (header.color_type == SPNG_COLOR_TYPE_INDEXED) {
    build_palette_map(source);
  } else if (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE ||
             header.color_type == SPNG_COLOR_TYPE_TRUECOLOR) {
    take_key(source, header.color_type);
    if (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE && header.bit_depth < 16)
      build_gray_map(source);
  }
  take_density(source);
  take_profile(source);
  trace_addon_size(common_of(source), kind.trace, header.width, header.height);

  plan_rows(source, header, kind);
  cinfo->in_color_space = source->components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  cinfo->input_components = source->components;
  cinfo->data_precision = 8;
  cinfo->image_width = header.width;
  cinfo->image_height = header.height;
}

// The chunks after the image are read to its end, so that damage there is found
// too. The PNG library's memory goes with the image pool.
void finish_png(j_compress_ptr, ImageSource* pub) {
  PngSource* source = png_of(pub);
  use_pool_allocator(source->memory);
  check(source, spng_decode_chunks(source->png));
}

}  // namespace

ImageSource* open_png_source(j_compress_ptr cinfo) {
  auto* source = static_cast<PngSource*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, sizeof(PngSource)));
  *source = PngSource{};
  source->owner = cinfo;
  source->memory = create_pool_allocator(reinterpret_cast<j_common_ptr>(cinfo));
  source->pub.start = read_png_header;
  source->pub.finish = finish_png;
  return &source->pub;
}
