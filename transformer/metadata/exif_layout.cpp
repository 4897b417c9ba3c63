#include "transformer/metadata/exif_layout.h"

#include <cstring>
#include <initializer_list>

#include "transformer/metadata/exif_tiff.h"

namespace {

constexpr const char* kProblemTexts[] = {
    /* None */ "no problem",
    /* CutShort */ "its TIFF header is cut short",
    /* NoByteOrder */ "it has no byte order mark",
    /* NoTiffMark */ "it has no TIFF mark",
    /* BadPointer */ "an IFD pointer is not one offset",
    /* IfdOutside */ "an IFD lies outside the marker",
    /* IfdsOverlap */ "two IFDs share bytes",
    /* RepeatedTag */ "IFD0 names its orientation or an IFD twice",
    /* BadOrientation */ "the orientation is not one value from 1 to 8",
    /* GpsValueOutside */ "a GPS value lies outside the marker, on its header or on an IFD",
};

constexpr std::uint16_t kOrientationTag = 0x0112, kExifIfdTag = 0x8769, kGpsIfdTag = 0x8825,
                        kPixelWidthTag = 0xA002, kPixelHeightTag = 0xA003,
                        kThumbnailStartTag = 0x0201, kThumbnailLengthTag = 0x0202;

// The IFD tables found so far; a new one may share no byte with them.
class IfdSpans {
 public:
  bool add(const IfdSpan& span) {
    for (int i = 0; i < count_; ++i)
      if (span.start < spans_[i].end && spans_[i].start < span.end) return false;
    spans_[count_++] = span;
    return true;
  }

 private:
  IfdSpan spans_[4];  // IFD0, the EXIF IFD, the GPS IFD, IFD1
  int count_ = 0;
};

// The table at offset, when all of it lies inside the block after the header.
bool read_ifd_span(const TiffView& tiff, std::uint32_t offset, IfdSpan* span) {
  if (offset < kTiffHeaderLength || !tiff.holds(offset, 2)) return false;
  std::uint64_t length = 2 + std::uint64_t{tiff.u16(offset)} * kIfdEntrySize + 4;
  if (!tiff.holds(offset, length)) return false;
  span->start = offset;
  span->end = static_cast<std::size_t>(offset + length);
  return true;
}

// The first entry of ifd with tag; absent when there is none.
ExifEntry find_entry(const TiffView& tiff, const IfdSpan& ifd, std::uint16_t tag) {
  std::size_t count = tiff.u16(ifd.start);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = ifd.start + 2 + i * kIfdEntrySize;
    if (tiff.u16(at) != tag) continue;
    ExifEntry entry;
    entry.at = at;
    entry.type = tiff.u16(at + 2);
    entry.count = tiff.u32(at + 4);
    entry.value = entry.type == kTiffShort ? tiff.u16(at + 8) : tiff.u32(at + 8);
    return entry;
  }
  return {};
}

// A reader that takes the last of two entries would see a value left unpatched, or
// a GPS IFD left in place.
bool tag_repeats(const TiffView& tiff, const IfdSpan& ifd, std::uint16_t tag) {
  std::size_t count = tiff.u16(ifd.start), seen = 0;
  for (std::size_t i = 0; i < count; ++i)
    seen += tiff.u16(ifd.start + 2 + i * kIfdEntrySize) == tag;
  return seen > 1;
}

bool is_single_number(const ExifEntry& entry) {
  return entry.present() && entry.count == 1 &&
         (entry.type == kTiffShort || entry.type == kTiffLong);
}

// Only the numbers the transformer may patch count as found.
ExifEntry find_number(const TiffView& tiff, const IfdSpan& ifd, std::uint16_t tag) {
  ExifEntry entry = find_entry(tiff, ifd, tag);
  return is_single_number(entry) ? entry : ExifEntry();
}

// The table at offset, which must lie inside the block and on no table found before.
ExifProblem follow_offset(const TiffView& tiff, std::uint32_t offset, IfdSpans* taken,
                          IfdSpan* span) {
  if (!read_ifd_span(tiff, offset, span)) return ExifProblem::IfdOutside;
  return taken->add(*span) ? ExifProblem::None : ExifProblem::IfdsOverlap;
}

// The table an IFD pointer names, when there is a pointer.
ExifProblem follow(const TiffView& tiff, const ExifEntry& pointer, IfdSpans* taken, IfdSpan* span) {
  if (!pointer.present()) return ExifProblem::None;
  if (pointer.count != 1 || (pointer.type != kTiffLong && pointer.type != kTiffIfd))
    return ExifProblem::BadPointer;
  return follow_offset(tiff, pointer.value, taken, span);
}

// IFD0 first, then the tables it leads to; IFD1 is the one its link names.
ExifProblem read_tables(const TiffView& tiff, ExifLayout* layout) {
  IfdSpans taken;
  ExifProblem problem = follow_offset(tiff, tiff.u32(4), &taken, &layout->ifd0);
  if (problem != ExifProblem::None) return problem;
  for (std::uint16_t tag : {kOrientationTag, kExifIfdTag, kGpsIfdTag})
    if (tag_repeats(tiff, layout->ifd0, tag)) return ExifProblem::RepeatedTag;
  layout->orientation = find_entry(tiff, layout->ifd0, kOrientationTag);
  layout->exif_pointer = find_entry(tiff, layout->ifd0, kExifIfdTag);
  layout->gps_pointer = find_entry(tiff, layout->ifd0, kGpsIfdTag);
  problem = follow(tiff, layout->exif_pointer, &taken, &layout->exif_ifd);
  if (problem == ExifProblem::None)
    problem = follow(tiff, layout->gps_pointer, &taken, &layout->gps_ifd);
  std::uint32_t ifd1 = tiff.u32(layout->ifd0.link());
  if (problem == ExifProblem::None && ifd1 != 0)
    problem = follow_offset(tiff, ifd1, &taken, &layout->ifd1);
  return problem;
}

void find_patchable_numbers(const TiffView& tiff, ExifLayout* layout) {
  if (layout->exif_ifd.present()) {
    layout->pixel_width = find_number(tiff, layout->exif_ifd, kPixelWidthTag);
    layout->pixel_height = find_number(tiff, layout->exif_ifd, kPixelHeightTag);
  }
  if (layout->ifd1.present()) {
    layout->thumbnail_start = find_number(tiff, layout->ifd1, kThumbnailStartTag);
    layout->thumbnail_length = find_number(tiff, layout->ifd1, kThumbnailLengthTag);
  }
}

}  // namespace

const char* exif_problem_text(ExifProblem problem) {
  return kProblemTexts[static_cast<int>(problem)];
}

bool is_exif_marker(const jpeg_marker_struct& marker) {
  return marker.marker == JPEG_APP0 + 1 && marker.data_length >= kExifHeaderLength &&
         std::memcmp(marker.data, "Exif\0\0", kExifHeaderLength) == 0;
}

const jpeg_marker_struct* first_exif_marker(j_decompress_ptr source) {
  for (jpeg_saved_marker_ptr marker = source->marker_list; marker != nullptr; marker = marker->next)
    if (is_exif_marker(*marker)) return marker;
  return nullptr;
}

ExifProblem read_exif_layout(const JOCTET* data, std::size_t length, ExifLayout* layout) {
  *layout = ExifLayout();
  if (length < kExifHeaderLength + kTiffHeaderLength) return ExifProblem::CutShort;
  const JOCTET* start = data + kExifHeaderLength;
  bool big_endian = std::memcmp(start, "MM", 2) == 0;
  if (!big_endian && std::memcmp(start, "II", 2) != 0) return ExifProblem::NoByteOrder;
  TiffView tiff(start, length - kExifHeaderLength, big_endian);
  if (tiff.u16(2) != 42) return ExifProblem::NoTiffMark;
  layout->big_endian = big_endian;
  ExifProblem problem = read_tables(tiff, layout);
  if (problem != ExifProblem::None) {
    *layout = ExifLayout();
    return problem;
  }
  find_patchable_numbers(tiff, layout);
  return ExifProblem::None;
}

int exif_orientation(const ExifLayout& layout, ExifProblem* problem) {
  *problem = ExifProblem::None;
  const ExifEntry& entry = layout.orientation;
  if (!entry.present()) return 1;
  if (entry.type == kTiffShort && entry.count == 1 && entry.value >= 1 && entry.value <= 8)
    return static_cast<int>(entry.value);
  *problem = ExifProblem::BadOrientation;
  return 1;
}
