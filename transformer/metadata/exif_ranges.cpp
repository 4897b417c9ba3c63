/*
 * Collects the byte ranges that an EXIF block's tables and out-of-line values take, and zeroes one
 * set of bytes while sparing another. A RangeList gathers ranges in whatever order the tables name
 * them, and merged() sorts and joins them. zero_outside needs that order, because it walks both
 * lists once, side by side.
 */
#include "transformer/metadata/exif_ranges.h"

#include <algorithm>

namespace {

class RangeList {
 public:
  explicit RangeList(std::uint64_t size) : size_(size) {}

  void add(std::uint64_t start, std::uint64_t length) {
    if (start >= size_ || length == 0) return;
    // Cutting the length before the sum keeps the end within size_: with size_ 100, start 90 and
    // length 50 give [90, 100).
    ranges_.push_back({start, start + std::min(length, size_ - start)});
  }
  void add_table(const IfdSpan& table) { add(table.start, table.end - table.start); }

  // The values of table's entries that do not fit in their entries.
  void add_values(const TiffView& tiff, const IfdSpan& table) {
    std::size_t count = tiff.u16(table.start);
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t entry = table.start + 2 + i * kIfdEntrySize;
      std::uint64_t length =
          std::uint64_t{tiff.u32(entry + 4)} * tiff_type_size(tiff.u16(entry + 2));
      // Up to four bytes sit in the entry itself: two SHORTs stay there, three take 6 bytes at the
      // offset. An unknown type has size 0 and adds nothing.
      if (length > 4) add(tiff.u32(entry + 8), length);
    }
  }

  ByteRanges merged() {
    std::sort(ranges_.begin(), ranges_.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
    ByteRanges out;
    for (const ByteRange& range : ranges_) {
      // Touching ranges join too: [8, 20) and [20, 30) become [8, 30). The max keeps the longer
      // end when one range lies inside another.
      if (!out.empty() && range.start <= out.back().end)
        out.back().end = std::max(out.back().end, range.end);
      else
        out.push_back(range);
    }
    return out;
  }

 private:
  std::uint64_t size_;
  ByteRanges ranges_;
};

}  // namespace

ByteRanges used_by_other_fields(const TiffView& tiff, const ExifLayout& layout,
                                bool with_thumbnail) {
  RangeList list(tiff.size());
  list.add(0, kTiffHeaderLength);
  for (int t = 0; t < layout.table_count; ++t) {
    if (layout.is_gps_table[t]) continue;
    list.add_table(layout.tables[t]);
    list.add_values(tiff, layout.tables[t]);
  }
  if (with_thumbnail && layout.thumbnail_start.present() && layout.thumbnail_length.present())
    list.add(layout.thumbnail_start.value, layout.thumbnail_length.value);
  return list.merged();
}

ByteRanges gps_fields(const TiffView& tiff, const ExifLayout& layout) {
  RangeList list(tiff.size());
  for (int t = 0; t < layout.table_count; ++t) {
    if (!layout.is_gps_table[t]) continue;
    list.add_table(layout.tables[t]);
    list.add_values(tiff, layout.tables[t]);
  }
  return list.merged();
}

void zero_outside(TiffBytes* tiff, const ByteRanges& doomed, const ByteRanges& kept) {
  auto next_kept = kept.begin();
  for (const ByteRange& range : doomed) {
    // With doomed [10, 30) and kept [15, 20), this zeroes 10 to 14, jumps from 15 to 20, then
    // zeroes 20 to 29. next_kept is not reset between ranges, since both lists ascend.
    std::uint64_t at = range.start;
    while (at < range.end) {
      while (next_kept != kept.end() && next_kept->end <= at) ++next_kept;
      std::uint64_t stop = range.end;
      if (next_kept != kept.end() && next_kept->start < stop) stop = std::max(at, next_kept->start);
      tiff->zero(at, stop - at);
      at = next_kept != kept.end() && next_kept->start <= at ? next_kept->end : stop;
    }
  }
}
