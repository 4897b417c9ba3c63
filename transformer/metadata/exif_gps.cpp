#include "transformer/metadata/exif_gps.h"

#include <cstdint>
#include <initializer_list>

#include "transformer/metadata/exif_tiff.h"

namespace {

// The bytes of one GPS value that stand outside its entry; length 0 for a value
// that fits in the entry or is of a type no reader can size.
struct ValueSpan {
  std::uint64_t start = 0, length = 0;
};

ValueSpan outside_value(const TiffView& tiff, std::size_t entry) {
  std::uint64_t length = std::uint64_t{tiff.u32(entry + 4)} * tiff_type_size(tiff.u16(entry + 2));
  if (length <= 4) return {};
  return {tiff.u32(entry + 8), length};
}

bool on_table(const ValueSpan& value, const IfdSpan& table) {
  return table.present() && value.start < table.end && table.start < value.start + value.length;
}

std::size_t entry_at(const IfdSpan& ifd, std::size_t index) {
  return ifd.start + 2 + index * kIfdEntrySize;
}

// Zeroing a value on the header or an IFD table would break the block, or (on the
// GPS table) change where the next value is said to be.
bool values_are_safe(const TiffView& tiff, const ExifLayout& layout) {
  std::size_t count = tiff.u16(layout.gps_ifd.start);
  for (std::size_t i = 0; i < count; ++i) {
    ValueSpan value = outside_value(tiff, entry_at(layout.gps_ifd, i));
    if (value.length == 0) continue;
    if (value.start < kTiffHeaderLength || !tiff.holds(value.start, value.length)) return false;
    for (const IfdSpan* table : {&layout.ifd0, &layout.exif_ifd, &layout.gps_ifd, &layout.ifd1})
      if (on_table(value, *table)) return false;
  }
  return true;
}

void zero_gps_ifd(TiffBytes* tiff, const IfdSpan& gps) {
  std::size_t count = tiff->u16(gps.start);
  for (std::size_t i = 0; i < count; ++i) {
    ValueSpan value = outside_value(*tiff, entry_at(gps, i));
    tiff->zero(value.start, value.length);
  }
  tiff->zero(gps.start, gps.end - gps.start);
}

// Moving the rest of the table, link included, keeps the link where a reader of
// the shorter table looks for it.
void remove_entry(TiffBytes* tiff, const IfdSpan& ifd, const ExifEntry& entry) {
  std::size_t after = entry.at + kIfdEntrySize;
  tiff->move(entry.at, after, ifd.end - after);
  tiff->zero(ifd.end - kIfdEntrySize, kIfdEntrySize);
  tiff->put16(ifd.start, static_cast<std::uint16_t>(tiff->u16(ifd.start) - 1));
}

}  // namespace

ExifProblem strip_exif_gps(JOCTET* data, std::size_t length, const ExifLayout& layout) {
  TiffBytes tiff = tiff_bytes(data, length, layout.big_endian);
  if (layout.gps_ifd.present()) {
    if (!values_are_safe(tiff, layout)) return ExifProblem::GpsValueOutside;
    zero_gps_ifd(&tiff, layout.gps_ifd);
  }
  if (layout.gps_pointer.present()) remove_entry(&tiff, layout.ifd0, layout.gps_pointer);
  return ExifProblem::None;
}
