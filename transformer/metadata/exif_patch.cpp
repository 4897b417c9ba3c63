/*
 * Overwrites orientation, sizes and the thumbnail of an EXIF block at the positions an ExifLayout
 * gives. No table entry is added or moved, so those positions stay good from one edit to the next,
 * but the values held in the layout do not follow: after a replacement it still has the old
 * thumbnail length. A thumbnail is found first, then measured for room, then replaced or dropped.
 * Only replacement can lengthen the marker data; the other edits work within the bytes given.
 */
#include "transformer/metadata/exif_patch.h"

#include <cstdint>
#include <initializer_list>

#include "transformer/metadata/exif_ranges.h"
#include "transformer/metadata/exif_tiff.h"

namespace {

// The most data an APP marker holds: its length field counts itself.
constexpr std::size_t kLongestMarkerData = 65533;

// The value of a one-value entry stands right after its tag, type and count.
std::size_t value_of(const ExifEntry& entry) { return entry.at + 8; }

// An absent entry has at 0, so without the first check the write would land in the block's leading
// bytes. A SHORT stays a SHORT while the value fits; 70000 does not, so the entry becomes a LONG,
// which fills the same four-byte value field and needs no space elsewhere.
void set_number(TiffBytes* tiff, const ExifEntry& entry, JDIMENSION value) {
  if (!entry.present()) return;
  if (entry.type == kTiffShort && value <= 0xFFFF) {
    tiff->put16(value_of(entry), static_cast<std::uint16_t>(value));
    return;
  }
  tiff->put16(entry.at + 2, kTiffLong);
  tiff->put32(value_of(entry), value);
}

void set_to_one(TiffBytes* tiff, const ExifEntry& entry) {
  if (entry.is_one_short())
    tiff->put16(value_of(entry), 1);
}

bool overlaps(const ThumbnailSpan& span, const IfdSpan& table) {
  return table.present() && span.start < table.end && table.start < span.start + span.length;
}

TiffBytes tiff_of(JOCTET* data, std::size_t length, const ExifLayout& layout) {
  return tiff_bytes(data, length, layout.tiff_start, layout.big_endian);
}

}  // namespace

void reset_exif_orientation(JOCTET* data, std::size_t length, const ExifLayout& layout) {
  TiffBytes tiff = tiff_of(data, length, layout);
  set_to_one(&tiff, layout.orientation);
}

void reset_thumbnail_orientation(JOCTET* data, std::size_t length, const ExifLayout& layout) {
  TiffBytes tiff = tiff_of(data, length, layout);
  set_to_one(&tiff, layout.thumbnail_orientation);
}

void set_exif_pixel_size(JOCTET* data, std::size_t length, const ExifLayout& layout,
                         JDIMENSION width, JDIMENSION height) {
  TiffBytes tiff = tiff_of(data, length, layout);
  set_number(&tiff, layout.pixel_width, width);
  set_number(&tiff, layout.pixel_height, height);
  set_number(&tiff, layout.image_width, width);
  set_number(&tiff, layout.image_height, height);
}

bool find_exif_thumbnail(const JOCTET* data, std::size_t length, const ExifLayout& layout,
                         ThumbnailSpan* span) {
  if (!layout.thumbnail_start.present() || !layout.thumbnail_length.present()) return false;
  TiffView tiff = tiff_view(data, length, layout.tiff_start, layout.big_endian);
  ThumbnailSpan found{layout.thumbnail_start.value, layout.thumbnail_length.value};
  if (found.length == 0 || found.start < kTiffHeaderLength ||
      !tiff.holds(found.start, found.length))
    return false;
  for (int t = 0; t < layout.table_count; ++t)
    if (overlaps(found, layout.tables[t])) return false;
  *span = found;
  return true;
}

std::size_t exif_thumbnail_room(const JOCTET* data, std::size_t length, const ExifLayout& layout,
                                const ThumbnailSpan& span) {
  TiffView tiff = tiff_view(data, length, layout.tiff_start, layout.big_endian);
  ByteRanges used = used_by_other_fields(tiff, layout, false);
  for (const ByteRange& range : gps_fields(tiff, layout)) used.push_back(range);
  // A field ending at 900 does not hinder a thumbnail starting at 1000; one ending at 1200 holds
  // it to its old length.
  for (const ByteRange& range : used)
    if (range.end > span.start) return span.length;
  // A maker note may point past every field it names: only zeros may follow.
  for (std::size_t at = span.start + span.length; at < tiff.size(); ++at)
    if (*tiff.bytes(at) != 0) return span.length;
  // With tiff_start 6 and the thumbnail at 1000, 65533 - 6 - 1000 leaves 64527 bytes.
  return kLongestMarkerData - layout.tiff_start - span.start;
}

bool replace_exif_thumbnail(std::vector<JOCTET>* copy, const ExifLayout& layout,
                            const ThumbnailSpan& span, const std::vector<JOCTET>& bytes,
                            JDIMENSION width, JDIMENSION height) {
  if (bytes.size() > exif_thumbnail_room(copy->data(), copy->size(), layout, span)) return false;
  std::size_t end = layout.tiff_start + span.start + bytes.size();
  if (end > copy->size()) copy->resize(end, 0);
  // Made only after the resize, which may move the vector's bytes and leave an earlier view
  // pointing at freed memory.
  TiffBytes tiff = tiff_of(copy->data(), copy->size(), layout);
  tiff.copy_in(span.start, bytes.data(), bytes.size());
  // When 4200 bytes replace 5000, the last 800 of the old thumbnail are cleared.
  if (bytes.size() < span.length) tiff.zero(span.start + bytes.size(), span.length - bytes.size());
  set_number(&tiff, layout.thumbnail_length, static_cast<JDIMENSION>(bytes.size()));
  set_number(&tiff, layout.thumbnail_width, width);
  set_number(&tiff, layout.thumbnail_height, height);
  return true;
}

void drop_exif_thumbnail(JOCTET* data, std::size_t length, const ExifLayout& layout) {
  // IFD1 is reached only through IFD0, so its presence also proves that ifd0.link() is a real
  // position.
  if (!layout.ifd1.present()) return;
  ThumbnailSpan span;
  TiffBytes tiff = tiff_of(data, length, layout);
  if (find_exif_thumbnail(data, length, layout, &span)) tiff.zero(span.start, span.length);
  // With the link zero, the chain ends at IFD0 even when no thumbnail bytes were found to clear.
  tiff.put32(layout.ifd0.link(), 0);
}
