// The headers of a BMP file: the file header, the information header in the OS/2
// 1.x (12 bytes), OS/2 2.x (16 to 64), Windows (40, 52, 56) and V4 and V5 (108, 124)
// lengths, the bit-field masks, the colour map and a V5 header's embedded profile.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "compressor/readers/bmp_source.h"
#include "codec/addon_messages.h"
#include "codec/byte_order.h"
#include "codec/checked_size.h"

namespace bmp_reader {
namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr unsigned kMaxColors = 256;
constexpr std::uint32_t kCoreHeaderBytes = 12;  // OS/2 1.x
constexpr std::uint32_t kOs2v2SmallestBytes = 16;
constexpr std::uint32_t kOs2v2LargestBytes = 64;
constexpr std::uint32_t kV4HeaderBytes = 108;
constexpr std::uint32_t kV5HeaderBytes = 124;
// The Windows lengths among those of OS/2 2.x: only these headers have bit fields.
constexpr std::uint32_t kWindowsHeaderBytes[] = {40, 52, 56, kV4HeaderBytes, kV5HeaderBytes};
// From this length on the masks are part of the header; a 40-byte header is followed
// by them.
constexpr std::uint32_t kMasksInsideBytes = 52;
constexpr std::uint32_t kMaskBytes = 12;
constexpr std::uint32_t kProfileEmbedded = 0x4D424544;  // the colour space "MBED"
// 255 APP2 markers of 65519 profile bytes: the most a JPEG file can carry.
constexpr std::size_t kMaxProfileBytes = std::size_t{255} * 65519;

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// The default bit fields of 16-bit pixels: 5 bits each, the top bit unused.
constexpr std::uint32_t kMasks555[3] = {0x7C00, 0x03E0, 0x001F};
// The masks of 32-bit pixels stored blue, green, red, ignored.
constexpr std::uint32_t kMasksBgrx[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};

// The fields of the information header the reader uses, whichever layout held them;
// fields past a short header's length read as 0.
struct InfoFields {
  std::int64_t width;
  std::int64_t height;
  unsigned planes;
  unsigned pixel_bits;
  std::uint32_t compression;
  std::int32_t colors_used;
  std::int32_t x_pixels_per_metre;
  std::int32_t y_pixels_per_metre;
  std::uint32_t masks[3];
  std::uint32_t colour_space;
  std::uint32_t profile_offset;  // from the start of the information header
  std::uint32_t profile_size;
};

// The size trace of each kind the reader takes; a depth without a row for its header
// layout is refused.
struct KindTrace {
  unsigned pixel_bits;
  bool run_length;
  AddonMessageCode os2_core;  // AddonFirst: not in the 12-byte layout
  AddonMessageCode info;
};

constexpr KindTrace kKindTraces[] = {
    {1, false, Os2BmpInfo1, BmpInfo1},   {4, false, Os2BmpInfo4, BmpInfo4},
    {8, false, Os2BmpInfo8, BmpInfo8},   {16, false, AddonFirst, BmpInfo16},
    {24, false, Os2BmpInfo24, BmpInfo24}, {32, false, AddonFirst, BmpInfo32},
    {4, true, AddonFirst, BmpInfoRle4},  {8, true, AddonFirst, BmpInfoRle8},
};

// Reads and drops count bytes, so that a file ending early fails here as it would
// byte by byte.
void skip_bmp_bytes(Source* source, std::int64_t count) {
  JOCTET scrap[4096];
  while (count > 0) {
    std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(count, sizeof scrap));
    read_bmp_bytes(source, scrap, chunk);
    count -= static_cast<std::int64_t>(chunk);
  }
}

// Reads the file header; returns the offset of the pixel data.
std::int64_t read_file_header(Source* source) {
  JOCTET header[kFileHeaderBytes];
  read_bmp_bytes(source, header, sizeof header);
  if (le16(header) != 0x4D42) raise_addon_error(common_of(source), BmpSignatureMissing);
  // A signed field: an offset beyond 2 GB counts as pointing into the headers.
  return static_cast<std::int32_t>(le32(header + 10));
}

bool is_known_header_length(std::uint32_t size) {
  return size == kCoreHeaderBytes || (size >= kOs2v2SmallestBytes && size <= kOs2v2LargestBytes) ||
         size == kV4HeaderBytes || size == kV5HeaderBytes;
}

bool is_windows_header_length(std::uint32_t size) {
  return std::find(std::begin(kWindowsHeaderBytes), std::end(kWindowsHeaderBytes), size) !=
         std::end(kWindowsHeaderBytes);
}

// Reads the information header into header, zero past its length; returns its length.
std::uint32_t read_info_header(Source* source, JOCTET (&header)[kV5HeaderBytes]) {
  read_bmp_bytes(source, header, 4);
  std::uint32_t size = le32(header);
  if (!is_known_header_length(size)) raise_addon_error(common_of(source), BmpHeaderLengthInvalid);
  read_bmp_bytes(source, header + 4, size - 4);
  std::fill(header + size, header + kV5HeaderBytes, JOCTET{0});
  return size;
}

// The OS/2 1.x layout: 16-bit unsigned sizes and nothing past the depth.
InfoFields take_core_fields(const JOCTET* header) {
  InfoFields fields{};
  fields.width = le16(header + 4);
  fields.height = le16(header + 6);
  fields.planes = le16(header + 8);
  fields.pixel_bits = le16(header + 10);
  return fields;
}

// Every longer layout: signed 32-bit sizes, then as many of the later fields as the
// header holds.
InfoFields take_info_fields(const JOCTET* header) {
  InfoFields fields{};
  fields.width = static_cast<std::int32_t>(le32(header + 4));
  fields.height = static_cast<std::int32_t>(le32(header + 8));
  fields.planes = le16(header + 12);
  fields.pixel_bits = le16(header + 14);
  fields.compression = le32(header + 16);
  fields.x_pixels_per_metre = static_cast<std::int32_t>(le32(header + 24));
  fields.y_pixels_per_metre = static_cast<std::int32_t>(le32(header + 28));
  fields.colors_used = static_cast<std::int32_t>(le32(header + 32));
  for (int c = 0; c < 3; ++c) fields.masks[c] = le32(header + 40 + 4 * c);
  fields.colour_space = le32(header + 56);
  fields.profile_offset = le32(header + 112);
  fields.profile_size = le32(header + 116);
  return fields;
}

// The encoding of the depth and compression; a pair the reader cannot decode (or one
// the header's layout does not define) is refused.
Encoding choose_encoding(Source* source, const InfoFields& fields, bool windows_layout) {
  const unsigned bits = fields.pixel_bits;
  switch (fields.compression) {
    case kRgb:
      if (bits <= 8) return Encoding::Indexed;
      if (bits == 16) return Encoding::BitFields;
      return bits == 24 ? Encoding::Bgr : Encoding::Bgrx;
    case kRle8:
      if (bits == 8) return Encoding::RunLength8;
      break;
    case kRle4:
      if (bits == 4) return Encoding::RunLength4;
      break;
    case kBitFields:
      if (windows_layout && (bits == 16 || bits == 32)) return Encoding::BitFields;
      break;
  }
  raise_addon_error(common_of(source), BmpCompressed);
}

// Emits the size trace of the kind; refuses a depth the layout does not have.
void trace_kind(Source* source, const InfoFields& fields, bool core_layout, Encoding encoding) {
  for (const KindTrace& kind : kKindTraces) {
    if (kind.pixel_bits != fields.pixel_bits || kind.run_length != is_run_length(encoding))
      continue;
    AddonMessageCode code = core_layout ? kind.os2_core : kind.info;
    if (code == AddonFirst) break;
    trace_addon_size(common_of(source), code, static_cast<unsigned>(fields.width),
                     static_cast<unsigned>(fields.height < 0 ? -fields.height : fields.height));
    return;
  }
  raise_addon_error(common_of(source), BmpDepthUnsupported);
}

bool is_known_depth(unsigned bits) {
  for (const KindTrace& kind : kKindTraces) {
    if (kind.pixel_bits == bits) return true;
  }
  return false;
}

// X_density and Y_density hold 16 bits; a larger value would wrap to nonsense.
UINT16 dots_per_cm(std::int32_t pixels_per_metre) {
  return static_cast<UINT16>(std::min<std::int32_t>(pixels_per_metre / 100, 65535));
}

void take_density(Source* source, const InfoFields& fields) {
  if (fields.x_pixels_per_metre > 0 && fields.y_pixels_per_metre > 0) {
    source->owner->X_density = dots_per_cm(fields.x_pixels_per_metre);
    source->owner->Y_density = dots_per_cm(fields.y_pixels_per_metre);
    source->owner->density_unit = 2;
  }
}

bool is_contiguous(std::uint32_t mask) {
  std::uint32_t lowest = mask & (~mask + 1);
  return ((mask + lowest) & mask) == 0;
}

// Each mask must have bits, all in one run within the pixel, and share none with
// another.
void check_masks(Source* source, const std::uint32_t (&masks)[3], unsigned pixel_bits) {
  const std::uint32_t pixel = pixel_bits == 32 ? 0xFFFFFFFF : (std::uint32_t{1} << pixel_bits) - 1;
  std::uint32_t taken = 0;
  for (std::uint32_t mask : masks) {
    if (mask == 0 || (mask & ~pixel) != 0 || !is_contiguous(mask) || (mask & taken) != 0)
      raise_addon_error(common_of(source), BmpMasksInvalid);
    taken |= mask;
  }
}

// Reads the masks of bit-field pixels that follow a 40-byte header into masks, or
// takes them from a longer header, or the default of 16-bit pixels; returns the
// bytes read.
std::int64_t take_masks(Source* source, const InfoFields& fields, std::uint32_t header_size,
                        std::uint32_t (&masks)[3]) {
  if (fields.compression != kBitFields) {
    std::copy(std::begin(kMasks555), std::end(kMasks555), masks);
    return 0;
  }
  if (header_size >= kMasksInsideBytes) {
    std::copy(std::begin(fields.masks), std::end(fields.masks), masks);
    return 0;
  }
  JOCTET stored[kMaskBytes];
  read_bmp_bytes(source, stored, sizeof stored);
  for (int c = 0; c < 3; ++c) masks[c] = le32(stored + 4 * c);
  return kMaskBytes;
}

// Reads count colour-map entries of entry_bytes (blue, green, red, and one dropped
// byte in the 4-byte form) into palette.
void read_bmp_palette(Source* source, unsigned count, unsigned entry_bytes) {
  JOCTET entries[kMaxColors * 4];
  read_bmp_bytes(source, entries, std::size_t{count} * entry_bytes);
  for (unsigned i = 0; i < count; ++i) {
    const JOCTET* entry = entries + i * entry_bytes;
    source->palette[2][i] = entry[0];
    source->palette[1][i] = entry[1];
    source->palette[0][i] = entry[2];
  }
}

// Reads the colour map of an indexed image; returns the bytes it took. Without a
// count the map has an entry for every index the depth can hold.
std::int64_t read_colormap(Source* source, const InfoFields& fields, bool core_layout) {
  const unsigned entry_bytes = core_layout ? 3 : 4;
  std::int64_t entries = std::int64_t{1} << fields.pixel_bits;
  if (!core_layout && fields.colors_used > 0) entries = fields.colors_used;
  if (entries > kMaxColors) raise_addon_error(common_of(source), BmpColormapUnsupported);
  source->palette = (*source->owner->mem->alloc_sarray)(
      common_of(source), JPOOL_IMAGE, static_cast<JDIMENSION>(entries), 3);
  source->palette_entries = static_cast<unsigned>(entries);
  read_bmp_palette(source, source->palette_entries, entry_bytes);
  return entries * entry_bytes;
}

void seek_to(Source* source, long position) {
  if (std::fseek(source->pub.file, position, SEEK_SET) != 0) ERREXIT(source->owner, JERR_FILE_READ);
}

// Reads the profile of a V5 header into the image pool. It may lie anywhere after
// the colour map, usually after the pixels: the stream goes there and comes back.
void read_embedded_profile(Source* source, const InfoFields& fields, std::int64_t consumed) {
  if (fields.profile_size == 0) return;
  j_common_ptr cinfo = common_of(source);
  std::size_t start =
      checked_sum(cinfo, kFileHeaderBytes, fields.profile_offset, BmpProfileInvalid);
  std::size_t end = checked_sum(cinfo, start, fields.profile_size, BmpProfileInvalid);
  if (fields.profile_size > kMaxProfileBytes || start < static_cast<std::size_t>(consumed))
    raise_addon_error(cinfo, BmpProfileInvalid);
  std::FILE* file = source->pub.file;
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) ERREXIT(source->owner, JERR_FILE_READ);
  const long bmp_start = here - static_cast<long>(consumed);
  const long file_end = std::ftell(file);
  if (file_end < 0) ERREXIT(source->owner, JERR_FILE_READ);
  // Cut short: refused before the profile's memory is taken.
  if (static_cast<std::int64_t>(end) > file_end - bmp_start) ERREXIT(source->owner, JERR_INPUT_EOF);
  auto* profile = static_cast<JOCTET*>(
      (*source->owner->mem->alloc_large)(cinfo, JPOOL_IMAGE, fields.profile_size));
  seek_to(source, bmp_start + static_cast<long>(start));
  read_bmp_bytes(source, profile, fields.profile_size);
  seek_to(source, here);
  source->pub.icc_profile = profile;
  source->pub.icc_length = fields.profile_size;
}

// Depth, encoding, planes and density: what the information header says of the
// pixels, before their masks and size.
Layout describe_pixels(Source* source, const InfoFields& fields, std::uint32_t header_size) {
  j_common_ptr cinfo = common_of(source);
  if (!is_known_depth(fields.pixel_bits)) raise_addon_error(cinfo, BmpDepthUnsupported);
  Layout layout{};
  layout.pixel_bits = fields.pixel_bits;
  layout.encoding = choose_encoding(source, fields, is_windows_header_length(header_size));
  trace_kind(source, fields, header_size == kCoreHeaderBytes, layout.encoding);
  if (fields.planes != 1) raise_addon_error(cinfo, BmpPlanesInvalid);
  take_density(source, fields);
  return layout;
}

// Checks the masks of bit-field pixels; 32-bit pixels with the plain byte masks are
// read as Bgrx.
void settle_masks(Source* source, Layout* layout) {
  check_masks(source, layout->masks, layout->pixel_bits);
  if (layout->pixel_bits == 32 &&
      std::equal(std::begin(kMasksBgrx), std::end(kMasksBgrx), layout->masks))
    layout->encoding = Encoding::Bgrx;
}

// A negative height marks a file stored top row first; no pixels at all is no image.
void take_size(Source* source, const InfoFields& fields, Layout* layout) {
  if (fields.width <= 0 || fields.height == 0)
    raise_addon_error(common_of(source), BmpHeaderLengthInvalid);
  layout->top_down = fields.height < 0;
  layout->width = static_cast<JDIMENSION>(fields.width);
  layout->height = static_cast<JDIMENSION>(layout->top_down ? -fields.height : fields.height);
}

}  // namespace

void read_bmp_bytes(Source* source, void* buffer, std::size_t count) {
  if (std::fread(buffer, 1, count, source->pub.file) != count)
    ERREXIT(source->owner, JERR_INPUT_EOF);
}

Layout read_bmp_headers(Source* source) {
  std::int64_t pixel_offset = read_file_header(source);
  JOCTET header[kV5HeaderBytes];
  std::uint32_t header_size = read_info_header(source, header);
  const bool core_layout = header_size == kCoreHeaderBytes;
  InfoFields fields = core_layout ? take_core_fields(header) : take_info_fields(header);
  std::int64_t consumed = kFileHeaderBytes + header_size;

  Layout layout = describe_pixels(source, fields, header_size);
  if (layout.encoding == Encoding::BitFields) {
    consumed += take_masks(source, fields, header_size, layout.masks);
    settle_masks(source, &layout);
  }
  take_size(source, fields, &layout);
  if (fields.pixel_bits <= 8) consumed += read_colormap(source, fields, core_layout);
  if (pixel_offset < consumed) raise_addon_error(common_of(source), BmpHeaderLengthInvalid);
  if (header_size == kV5HeaderBytes && fields.colour_space == kProfileEmbedded)
    read_embedded_profile(source, fields, consumed);
  skip_bmp_bytes(source, pixel_offset - consumed);
  return layout;
}

}  // namespace bmp_reader
