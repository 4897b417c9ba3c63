#include "transformer/metadata/exif_gps.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "transformer/metadata/exif_ranges.h"
#include "transformer/metadata/exif_tiff.h"

namespace {

// Moving the rest of the table, link included, keeps the link where a reader of
// the shorter table looks for it; end is where the table ends before the move.
void remove_entry(TiffBytes* tiff, const IfdSpan& ifd, std::size_t end, std::size_t entry) {
  std::size_t after = entry + kIfdEntrySize;
  tiff->move(entry, after, end - after);
  tiff->zero(end - kIfdEntrySize, kIfdEntrySize);
  tiff->put16(ifd.start, static_cast<std::uint16_t>(tiff->u16(ifd.start) - 1));
}

// The last entry first, so that each removal leaves the earlier ones in place.
void remove_pointers(TiffBytes* tiff, const ExifLayout& layout, int holder) {
  std::vector<std::size_t> entries;
  for (int i = 0; i < layout.gps_link_count; ++i)
    if (layout.gps_links[i].holder == holder) entries.push_back(layout.gps_links[i].pointer.at);
  std::sort(entries.begin(), entries.end(), std::greater<std::size_t>());
  std::size_t end = layout.tables[holder].end;
  for (std::size_t entry : entries) {
    remove_entry(tiff, layout.tables[holder], end, entry);
    end -= kIfdEntrySize;
  }
}

}  // namespace

void strip_exif_gps(JOCTET* data, std::size_t length, const ExifLayout& layout) {
  TiffBytes tiff = tiff_bytes(data, length, layout.tiff_start, layout.big_endian);
  zero_outside(&tiff, gps_fields(tiff, layout), used_by_other_fields(tiff, layout, true));
  for (int t = 0; t < layout.table_count; ++t)
    if (!layout.is_gps_table[t]) remove_pointers(&tiff, layout, t);
}
