#include "transformer/metadata/exif_patch.h"

#include <cstdint>
#include <initializer_list>

#include "transformer/metadata/exif_tiff.h"

namespace {

// The value of a one-value entry stands right after its tag, type and count.
std::size_t value_of(const ExifEntry& entry) { return entry.at + 8; }

void set_number(TiffBytes* tiff, const ExifEntry& entry, JDIMENSION value) {
  if (!entry.present()) return;
  if (entry.type == kTiffShort && value <= 0xFFFF) {
    tiff->put16(value_of(entry), static_cast<std::uint16_t>(value));
    return;
  }
  tiff->put16(entry.at + 2, kTiffLong);
  tiff->put32(value_of(entry), value);
}

bool overlaps(const ThumbnailSpan& span, const IfdSpan& table) {
  return table.present() && span.start < table.end && table.start < span.start + span.length;
}

}  // namespace

void reset_exif_orientation(JOCTET* data, std::size_t length, const ExifLayout& layout) {
  const ExifEntry& entry = layout.orientation;
  if (!entry.present() || entry.type != kTiffShort || entry.count != 1) return;
  TiffBytes tiff = tiff_bytes(data, length, layout.big_endian);
  tiff.put16(value_of(entry), 1);
}

void set_exif_pixel_size(JOCTET* data, std::size_t length, const ExifLayout& layout,
                         JDIMENSION width, JDIMENSION height) {
  TiffBytes tiff = tiff_bytes(data, length, layout.big_endian);
  set_number(&tiff, layout.pixel_width, width);
  set_number(&tiff, layout.pixel_height, height);
}

bool find_exif_thumbnail(const JOCTET* data, std::size_t length, const ExifLayout& layout,
                         ThumbnailSpan* span) {
  if (!layout.thumbnail_start.present() || !layout.thumbnail_length.present()) return false;
  TiffView tiff = tiff_view(data, length, layout.big_endian);
  ThumbnailSpan found{layout.thumbnail_start.value, layout.thumbnail_length.value};
  if (found.length == 0 || found.start < kTiffHeaderLength ||
      !tiff.holds(found.start, found.length))
    return false;
  for (const IfdSpan* table : {&layout.ifd0, &layout.exif_ifd, &layout.gps_ifd, &layout.ifd1})
    if (overlaps(found, *table)) return false;
  *span = found;
  return true;
}

bool replace_exif_thumbnail(JOCTET* data, std::size_t length, const ExifLayout& layout,
                            const ThumbnailSpan& span, const JOCTET* bytes, std::size_t count) {
  if (count > span.length) return false;
  TiffBytes tiff = tiff_bytes(data, length, layout.big_endian);
  tiff.copy_in(span.start, bytes, count);
  tiff.zero(span.start + count, span.length - count);
  set_number(&tiff, layout.thumbnail_length, static_cast<JDIMENSION>(count));
  return true;
}

void drop_exif_thumbnail(JOCTET* data, std::size_t length, const ExifLayout& layout) {
  if (!layout.ifd1.present()) return;
  ThumbnailSpan span;
  TiffBytes tiff = tiff_bytes(data, length, layout.big_endian);
  if (find_exif_thumbnail(data, length, layout, &span)) tiff.zero(span.start, span.length);
  tiff.put32(layout.ifd0.link(), 0);
}
