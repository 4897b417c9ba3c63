// Reader for uncompressed 8-bit colour-mapped and 24-bit Windows and OS/2 bitmaps.
// Bottom-up files are loaded whole into a virtual array before the first row goes
// out; files with a negative height are stored top row first and are read row by row.
#include <algorithm>
#include <cstdint>

#include "compressor/image_source.h"
#include "frontend/addon_messages.h"
#include "frontend/byte_order.h"
#include "frontend/checked_size.h"
#include "frontend/pixel_rows.h"
#include "frontend/progress.h"

namespace {

constexpr int kFileHeaderBytes = 14;
constexpr std::uint32_t kOs2HeaderBytes = 12;
constexpr std::uint32_t kWindowsHeaderBytes = 40;
constexpr std::uint32_t kOs2v2HeaderBytes = 64;
constexpr int kMaxColors = 256;
// The library allocates no row longer than this (its MAX_ALLOC_CHUNK); refusing
// longer ones here also keeps its rounding of row lengths from wrapping.
constexpr std::size_t kMaxRowSamples = 1000000000;

struct BmpSource {
  ImageSource pub;                // first: the driver's pointer is also ours
  j_compress_ptr owner;
  JSAMPARRAY palette;             // red, green and blue rows, palette_entries each
  int palette_entries;            // larger pixel indexes are refused
  jvirt_sarray_ptr image_store;   // bottom-up files: every stored row, bottom row first
  JDIMENSION rows_left;           // stored rows not yet delivered
  JDIMENSION stored_row_bytes;    // pixel bytes and padding to a multiple of 4
  int pixel_bits;                 // 8 or 24
  JSAMPARRAY file_row;            // top-down files: the stored row just read
};

// The fields of the information header the reader uses, whichever layout held them.
struct BmpInfo {
  std::int64_t width;
  std::int64_t height;
  unsigned planes;
  unsigned pixel_bits;
  std::int32_t colors_used;
  int palette_entry_bytes;
};

BmpSource* bmp_of(ImageSource* source) { return reinterpret_cast<BmpSource*>(source); }

j_common_ptr common_of(BmpSource* source) { return common_of(source->owner); }

// Fills buffer with count bytes of the file; a short file ends the program with the
// library's "Premature end of input file".
void read_bmp_bytes(BmpSource* source, void* buffer, std::size_t count) {
  if (std::fread(buffer, 1, count, source->pub.file) != count)
    ERREXIT(source->owner, JERR_INPUT_EOF);
}

// Reads and drops count bytes, so that a file ending early fails here as it would
// byte by byte.
void skip_bmp_bytes(BmpSource* source, std::int64_t count) {
  JOCTET scrap[4096];
  while (count > 0) {
    std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(count, sizeof scrap));
    read_bmp_bytes(source, scrap, chunk);
    count -= static_cast<std::int64_t>(chunk);
  }
}

// Reads count colour-map entries of entry_bytes (blue, green, red, and one dropped
// byte in the 4-byte form) into palette.
void read_bmp_palette(BmpSource* source, int count, int entry_bytes) {
  if (entry_bytes != 3 && entry_bytes != 4)
    raise_addon_error(common_of(source), BmpColormapUnsupported);
  JOCTET entries[kMaxColors * 4];
  read_bmp_bytes(source, entries, static_cast<std::size_t>(count) * entry_bytes);
  for (int i = 0; i < count; ++i) {
    const JOCTET* entry = entries + i * entry_bytes;
    source->palette[2][i] = entry[0];
    source->palette[1][i] = entry[1];
    source->palette[0][i] = entry[2];
  }
}

// Reads the file header; returns the offset of the pixel data.
std::int64_t read_file_header(BmpSource* source) {
  JOCTET header[kFileHeaderBytes];
  read_bmp_bytes(source, header, sizeof header);
  if (le16(header) != 0x4D42) raise_addon_error(common_of(source), BmpSignatureMissing);
  // A signed field: an offset beyond 2 GB counts as pointing into the headers.
  return static_cast<std::int32_t>(le32(header + 10));
}

// Reads the information header into header; returns its size.
std::uint32_t read_info_header(BmpSource* source, JOCTET (&header)[kOs2v2HeaderBytes]) {
  read_bmp_bytes(source, header, 4);
  std::uint32_t size = le32(header);
  if (size < kOs2HeaderBytes || size > kOs2v2HeaderBytes)
    raise_addon_error(common_of(source), BmpHeaderLengthInvalid);
  read_bmp_bytes(source, header + 4, size - 4);
  return size;
}

void trace_size(BmpSource* source, AddonMessageCode code, const BmpInfo& info) {
  trace_addon_size(common_of(source), code, static_cast<unsigned>(info.width),
                   static_cast<unsigned>(info.height < 0 ? -info.height : info.height));
}

// The OS/2 1.x layout: 16-bit unsigned sizes, 3-byte colour-map entries.
BmpInfo take_os2_fields(BmpSource* source, const JOCTET* header) {
  BmpInfo info{le16(header + 4), le16(header + 6), le16(header + 8), le16(header + 10), 0, 3};
  if (info.pixel_bits == 8) {
    trace_size(source, Os2BmpInfo8, info);
  } else if (info.pixel_bits == 24) {
    trace_size(source, Os2BmpInfo24, info);
  } else {
    raise_addon_error(common_of(source), BmpDepthUnsupported);
  }
  if (info.planes != 1) raise_addon_error(common_of(source), BmpPlanesInvalid);
  return info;
}

// X_density and Y_density hold 16 bits; a larger value would wrap to nonsense.
UINT16 dots_per_cm(std::int32_t pixels_per_metre) {
  return static_cast<UINT16>(std::min<std::int32_t>(pixels_per_metre / 100, 65535));
}

// The Windows and OS/2 2.x layout: signed 32-bit sizes, 4-byte colour-map entries,
// compression and density.
BmpInfo take_windows_fields(BmpSource* source, const JOCTET* header) {
  BmpInfo info{static_cast<std::int32_t>(le32(header + 4)),
               static_cast<std::int32_t>(le32(header + 8)),
               le16(header + 12),
               le16(header + 14),
               static_cast<std::int32_t>(le32(header + 32)),
               4};
  if (info.pixel_bits == 8) {
    trace_size(source, BmpInfo8, info);
  } else if (info.pixel_bits == 24) {
    trace_size(source, BmpInfo24, info);
  } else {
    raise_addon_error(common_of(source), BmpDepthUnsupported);
  }
  if (info.planes != 1) raise_addon_error(common_of(source), BmpPlanesInvalid);
  if (le32(header + 16) != 0) raise_addon_error(common_of(source), BmpCompressed);
  auto x_pixels_per_metre = static_cast<std::int32_t>(le32(header + 24));
  auto y_pixels_per_metre = static_cast<std::int32_t>(le32(header + 28));
  if (x_pixels_per_metre > 0 && y_pixels_per_metre > 0) {
    source->owner->X_density = dots_per_cm(x_pixels_per_metre);
    source->owner->Y_density = dots_per_cm(y_pixels_per_metre);
    source->owner->density_unit = 2;
  }
  return info;
}

// Reads the colour map of an 8-bit image; returns the bytes it took.
std::int64_t read_colormap(BmpSource* source, const BmpInfo& info) {
  int entries = info.colors_used <= 0 ? kMaxColors : info.colors_used;
  if (entries > kMaxColors) raise_addon_error(common_of(source), BmpColormapUnsupported);
  source->palette = (*source->owner->mem->alloc_sarray)(
      common_of(source), JPOOL_IMAGE, static_cast<JDIMENSION>(entries), 3);
  source->palette_entries = entries;
  read_bmp_palette(source, entries, info.palette_entry_bytes);
  return static_cast<std::int64_t>(entries) * info.palette_entry_bytes;
}

JDIMENSION stored_row_bytes_of(BmpSource* source, JDIMENSION width) {
  j_common_ptr cinfo = common_of(source);
  std::size_t bytes = checked_product(cinfo, width, source->pixel_bits / 8, JERR_WIDTH_OVERFLOW,
                                      kMaxRowSamples);
  bytes = checked_sum(cinfo, bytes, 3, JERR_WIDTH_OVERFLOW, kMaxRowSamples);
  return static_cast<JDIMENSION>(bytes & ~std::size_t{3});
}

// Every stored row ends with padding up to a multiple of 4 bytes, never delivered.
void convert_8bit_row(BmpSource* source, const JSAMPLE* stored, JSAMPROW out) {
  // An index the map does not cover has no colour.
  if (!indexes_to_rgb(stored, source->owner->image_width, source->palette,
                      static_cast<unsigned>(source->palette_entries), out))
    raise_addon_error(common_of(source), BmpColormapUnsupported);
}

// Blue, green, red become red, green, blue.
void convert_24bit_row(BmpSource* source, const JSAMPLE* stored, JSAMPROW out) {
  swap_red_and_blue<3>(stored, source->owner->image_width, out);
}

// Points at the row that goes out next: the last stored row first.
const JSAMPLE* next_stored_row(BmpSource* source) {
  source->rows_left--;
  return (*source->owner->mem->access_virt_sarray)(
      common_of(source), source->image_store, source->rows_left, 1, FALSE)[0];
}

JDIMENSION get_bmp_row_8bit(j_compress_ptr, ImageSource* pub) {
  BmpSource* source = bmp_of(pub);
  convert_8bit_row(source, next_stored_row(source), pub->row_buffer[0]);
  return 1;
}

JDIMENSION get_bmp_row_24bit(j_compress_ptr, ImageSource* pub) {
  BmpSource* source = bmp_of(pub);
  convert_24bit_row(source, next_stored_row(source), pub->row_buffer[0]);
  return 1;
}

// The first get_rows call of a bottom-up file: loads every stored row as one extra
// progress pass, then hands over to the row step for the depth.
JDIMENSION preload_bmp_rows(j_compress_ptr cinfo, ImageSource* pub) {
  BmpSource* source = bmp_of(pub);
  j_common_ptr common = common_of(source);
  for (JDIMENSION row = 0; row < cinfo->image_height; ++row) {
    report_extra_pass_row(common, row, cinfo->image_height);
    JSAMPARRAY stored =
        (*cinfo->mem->access_virt_sarray)(common, source->image_store, row, 1, TRUE);
    read_bmp_bytes(source, stored[0], source->stored_row_bytes);
  }
  finish_extra_pass(common);
  if (source->pixel_bits == 8) {
    pub->get_rows = get_bmp_row_8bit;
  } else if (source->pixel_bits == 24) {
    pub->get_rows = get_bmp_row_24bit;
  } else {
    raise_addon_error(common, BmpDepthUnsupported);
  }
  source->rows_left = cinfo->image_height;
  return (*pub->get_rows)(cinfo, pub);
}

// Rows of a top-down file go out as they are read.
JDIMENSION read_top_down_bmp_row(j_compress_ptr, ImageSource* pub) {
  BmpSource* source = bmp_of(pub);
  read_bmp_bytes(source, source->file_row[0], source->stored_row_bytes);
  if (source->pixel_bits == 8) {
    convert_8bit_row(source, source->file_row[0], pub->row_buffer[0]);
  } else {
    convert_24bit_row(source, source->file_row[0], pub->row_buffer[0]);
  }
  return 1;
}

// Sets up the row steps for an image of width by height stored rows.
void plan_rows(BmpSource* source, JDIMENSION width, JDIMENSION height, bool top_down) {
  j_common_ptr cinfo = common_of(source);
  jpeg_memory_mgr* mem = source->owner->mem;
  source->stored_row_bytes = stored_row_bytes_of(source, width);
  if (top_down) {
    source->file_row = (*mem->alloc_sarray)(cinfo, JPOOL_IMAGE, source->stored_row_bytes, 1);
    source->pub.get_rows = read_top_down_bmp_row;
  } else {
    source->image_store = (*mem->request_virt_sarray)(cinfo, JPOOL_IMAGE, FALSE,
                                                      source->stored_row_bytes, height, 1);
    source->pub.get_rows = preload_bmp_rows;
    announce_extra_pass(cinfo);
  }
  std::size_t row_samples = checked_product(cinfo, width, 3, JERR_WIDTH_OVERFLOW, kMaxRowSamples);
  source->pub.row_buffer =
      (*mem->alloc_sarray)(cinfo, JPOOL_IMAGE, static_cast<JDIMENSION>(row_samples), 1);
  source->pub.row_buffer_height = 1;
}

void read_bmp_header(j_compress_ptr cinfo, ImageSource* pub) {
  BmpSource* source = bmp_of(pub);
  std::int64_t pixel_offset = read_file_header(source);
  JOCTET header[kOs2v2HeaderBytes];
  std::uint32_t header_size = read_info_header(source, header);
  BmpInfo info{};
  if (header_size == kOs2HeaderBytes) {
    info = take_os2_fields(source, header);
  } else if (header_size == kWindowsHeaderBytes || header_size == kOs2v2HeaderBytes) {
    info = take_windows_fields(source, header);
  } else {
    raise_addon_error(common_of(source), BmpHeaderLengthInvalid);
  }
  // A negative height marks a file stored top row first; no pixels at all is no image.
  if (info.width <= 0 || info.height == 0)
    raise_addon_error(common_of(source), BmpHeaderLengthInvalid);
  bool top_down = info.height < 0;
  auto width = static_cast<JDIMENSION>(info.width);
  auto height = static_cast<JDIMENSION>(top_down ? -info.height : info.height);
  source->pixel_bits = static_cast<int>(info.pixel_bits);

  std::int64_t filler = pixel_offset - (header_size + kFileHeaderBytes);
  if (source->pixel_bits == 8) filler -= read_colormap(source, info);
  if (filler < 0) raise_addon_error(common_of(source), BmpHeaderLengthInvalid);
  skip_bmp_bytes(source, filler);

  plan_rows(source, width, height, top_down);
  cinfo->in_color_space = JCS_RGB;
  cinfo->input_components = 3;
  cinfo->data_precision = 8;
  cinfo->image_width = width;
  cinfo->image_height = height;
}

void finish_bmp(j_compress_ptr, ImageSource*) {}

}  // namespace

ImageSource* open_bmp_source(j_compress_ptr cinfo) {
  auto* source = static_cast<BmpSource*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, sizeof(BmpSource)));
  *source = BmpSource{};
  source->owner = cinfo;
  source->pub.start = read_bmp_header;
  source->pub.finish = finish_bmp;
  return &source->pub;
}
