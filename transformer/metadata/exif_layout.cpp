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
    /* TooManyIfds */ "it has more IFDs than a camera writes",
    /* NoExifHeader */ "it has no EXIF header",
    /* GpsTangled */ "its GPS links cannot all be taken out",
    /* EditsTangled */ "its tables share the values its edits change",
};
static_assert(sizeof kProblemTexts / sizeof kProblemTexts[0] ==
                  static_cast<std::size_t>(ExifProblem::EditsTangled) + 1,
              "one text for each ExifProblem, in its order");

constexpr std::uint16_t kOrientationTag = 0x0112, kExifIfdTag = 0x8769, kGpsIfdTag = 0x8825,
                        kInteropIfdTag = 0xA005, kSubIfdsTag = 0x014A,
                        kPixelWidthTag = 0xA002, kPixelHeightTag = 0xA003,
                        kImageWidthTag = 0x0100, kImageHeightTag = 0x0101,
                        kThumbnailStartTag = 0x0201, kThumbnailLengthTag = 0x0202;

// The tables that lead to more tables; a GPS table leads nowhere.
constexpr std::uint16_t kPointerTags[] = {kExifIfdTag, kGpsIfdTag, kInteropIfdTag, kSubIfdsTag};

// How a table that cannot be read counts: for the tables every reader follows, the
// block is damaged; a later one that lies outside is one no reader can follow.
enum class Follow { Strict, Lenient };

// The table at offset, when all of it lies inside the block after the header.
bool read_ifd_span(const TiffView& tiff, std::uint32_t offset, IfdSpan* span) {
  if (offset < kTiffHeaderLength || !tiff.holds(offset, 2)) return false;
  std::uint64_t length = 2 + std::uint64_t{tiff.u16(offset)} * kIfdEntrySize + 4;
  if (!tiff.holds(offset, length)) return false;
  span->start = offset;
  span->end = static_cast<std::size_t>(offset + length);
  return true;
}

std::size_t entry_at(const IfdSpan& ifd, std::size_t index) {
  return ifd.start + 2 + index * kIfdEntrySize;
}

ExifEntry entry_of(const TiffView& tiff, std::size_t at) {
  ExifEntry entry;
  entry.at = at;
  entry.type = tiff.u16(at + 2);
  entry.count = tiff.u32(at + 4);
  entry.value = entry.type == kTiffShort ? tiff.u16(at + 8) : tiff.u32(at + 8);
  return entry;
}

// The first entry of ifd with tag; absent when there is none.
ExifEntry find_entry(const TiffView& tiff, const IfdSpan& ifd, std::uint16_t tag) {
  std::size_t count = tiff.u16(ifd.start);
  for (std::size_t i = 0; i < count; ++i)
    if (tiff.u16(entry_at(ifd, i)) == tag) return entry_of(tiff, entry_at(ifd, i));
  return {};
}

// A reader that takes the last of two entries would see a value left unpatched, or
// a GPS IFD left in place.
bool tag_repeats(const TiffView& tiff, const IfdSpan& ifd, std::uint16_t tag) {
  std::size_t count = tiff.u16(ifd.start), seen = 0;
  for (std::size_t i = 0; i < count; ++i) seen += tiff.u16(entry_at(ifd, i)) == tag;
  return seen > 1;
}

bool is_single_number(const ExifEntry& entry) {
  return entry.present() && entry.count == 1 &&
         (entry.type == kTiffShort || entry.type == kTiffLong);
}

// Only the numbers the transformer may patch count as found.
ExifEntry find_number(const TiffView& tiff, const IfdSpan& ifd, std::uint16_t tag) {
  if (!ifd.present()) return {};
  ExifEntry entry = find_entry(tiff, ifd, tag);
  return is_single_number(entry) ? entry : ExifEntry();
}

// Readers take an IFD offset as one LONG, IFD or SHORT value.
bool is_pointer(const ExifEntry& entry) {
  return entry.count == 1 &&
         (entry.type == kTiffLong || entry.type == kTiffIfd || entry.type == kTiffShort);
}

class TableWalk {
 public:
  TableWalk(const TiffView& tiff, ExifLayout* layout) : tiff_(tiff), layout_(layout) {}

  // The table at offset, which may share no byte with a table read before; a later
  // link back to a table read before is a loop, read once.
  ExifProblem add(std::uint32_t offset, bool gps, Follow follow, IfdSpan* span) {
    IfdSpan found;
    if (!read_ifd_span(tiff_, offset, &found))
      return follow == Follow::Strict ? ExifProblem::IfdOutside : ExifProblem::None;
    for (int i = 0; i < layout_->table_count; ++i) {
      const IfdSpan& other = layout_->tables[i];
      bool loop = follow == Follow::Lenient && found.start == other.start &&
                  gps == layout_->is_gps_table[i];
      if (loop) {
        if (span != nullptr) *span = other;
        return ExifProblem::None;
      }
      if (found.start < other.end && other.start < found.end) return ExifProblem::IfdsOverlap;
    }
    if (layout_->table_count == kMostIfds) return ExifProblem::TooManyIfds;
    layout_->is_gps_table[layout_->table_count] = gps;
    layout_->tables[layout_->table_count++] = found;
    if (span != nullptr) *span = found;
    return ExifProblem::None;
  }

  // The table a pointer entry of the table holder names, when there is a pointer.
  ExifProblem follow(const ExifEntry& pointer, int holder, Follow follow, IfdSpan* span) {
    if (!pointer.present()) return ExifProblem::None;
    bool gps = tiff_.u16(pointer.at) == kGpsIfdTag;
    IfdSpan found;
    ExifProblem problem = ExifProblem::None;
    if (is_pointer(pointer))
      problem = add(pointer.value, gps, follow, &found);
    else if (follow == Follow::Strict)
      problem = ExifProblem::BadPointer;
    if (gps && layout_->gps_link_count == kMostIfds) return ExifProblem::TooManyIfds;
    if (gps) layout_->gps_links[layout_->gps_link_count++] = {pointer, holder, found};
    if (span != nullptr) *span = found;
    return problem;
  }

  // Every pointer of every table read so far and later, but those followed already.
  ExifProblem follow_the_rest(std::initializer_list<std::size_t> followed) {
    for (int t = 0; t < layout_->table_count; ++t) {
      if (layout_->is_gps_table[t]) continue;
      IfdSpan table = layout_->tables[t];
      std::size_t count = tiff_.u16(table.start);
      for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = entry_at(table, i);
        if (!is_pointer_tag(tiff_.u16(at)) || is_one_of(at, followed)) continue;
        ExifProblem problem = follow_entry(entry_of(tiff_, at), t);
        if (problem != ExifProblem::None) return problem;
      }
    }
    return ExifProblem::None;
  }

  // IFD1's successors, IFD2 and on, up to a link that leads outside or back.
  ExifProblem follow_chain(IfdSpan from) {
    while (from.present() && tiff_.u32(from.link()) != 0) {
      IfdSpan next;
      int count = layout_->table_count;
      ExifProblem problem = add(tiff_.u32(from.link()), false, Follow::Lenient, &next);
      if (problem != ExifProblem::None || layout_->table_count == count) return problem;
      from = next;
    }
    return ExifProblem::None;
  }

 private:
  static bool is_pointer_tag(std::uint16_t tag) {
    for (std::uint16_t pointer : kPointerTags)
      if (tag == pointer) return true;
    return false;
  }
  static bool is_one_of(std::size_t at, std::initializer_list<std::size_t> ats) {
    for (std::size_t one : ats)
      if (at == one) return true;
    return false;
  }

  // Sub-IFDs come as an array of offsets; every other pointer as one.
  ExifProblem follow_entry(const ExifEntry& entry, int holder) {
    bool array = tiff_.u16(entry.at) == kSubIfdsTag && entry.count > 1 &&
                 (entry.type == kTiffLong || entry.type == kTiffIfd);
    if (!array) return follow(entry, holder, Follow::Lenient, nullptr);
    std::uint64_t offsets = entry.value;
    for (std::uint32_t i = 0; i < entry.count && tiff_.holds(offsets + 4 * i, 4); ++i) {
      ExifProblem problem = add(tiff_.u32(offsets + 4 * i), false, Follow::Lenient, nullptr);
      if (problem != ExifProblem::None) return problem;
    }
    return ExifProblem::None;
  }

  const TiffView& tiff_;
  ExifLayout* layout_;
};

// IFD0 first, then the tables every reader follows from it (IFD1 is the one its
// link names), then every other table a reader may follow to a GPS table.
ExifProblem read_tables(const TiffView& tiff, ExifLayout* layout) {
  TableWalk walk(tiff, layout);
  ExifProblem problem = walk.add(tiff.u32(4), false, Follow::Strict, &layout->ifd0);
  if (problem != ExifProblem::None) return problem;
  for (std::uint16_t tag : {kOrientationTag, kExifIfdTag, kGpsIfdTag})
    if (tag_repeats(tiff, layout->ifd0, tag)) return ExifProblem::RepeatedTag;
  layout->orientation = find_entry(tiff, layout->ifd0, kOrientationTag);
  layout->exif_pointer = find_entry(tiff, layout->ifd0, kExifIfdTag);
  layout->gps_pointer = find_entry(tiff, layout->ifd0, kGpsIfdTag);
  problem = walk.follow(layout->exif_pointer, 0, Follow::Strict, &layout->exif_ifd);
  if (problem == ExifProblem::None)
    problem = walk.follow(layout->gps_pointer, 0, Follow::Strict, &layout->gps_ifd);
  std::uint32_t ifd1 = tiff.u32(layout->ifd0.link());
  if (problem == ExifProblem::None && ifd1 != 0)
    problem = walk.add(ifd1, false, Follow::Strict, &layout->ifd1);
  if (problem == ExifProblem::None) problem = walk.follow_chain(layout->ifd1);
  if (problem == ExifProblem::None)
    problem = walk.follow_the_rest({layout->exif_pointer.at, layout->gps_pointer.at});
  return problem;
}

void find_patchable_numbers(const TiffView& tiff, ExifLayout* layout) {
  layout->pixel_width = find_number(tiff, layout->exif_ifd, kPixelWidthTag);
  layout->pixel_height = find_number(tiff, layout->exif_ifd, kPixelHeightTag);
  layout->image_width = find_number(tiff, layout->ifd0, kImageWidthTag);
  layout->image_height = find_number(tiff, layout->ifd0, kImageHeightTag);
  layout->thumbnail_start = find_number(tiff, layout->ifd1, kThumbnailStartTag);
  layout->thumbnail_length = find_number(tiff, layout->ifd1, kThumbnailLengthTag);
  layout->thumbnail_width = find_number(tiff, layout->ifd1, kImageWidthTag);
  layout->thumbnail_height = find_number(tiff, layout->ifd1, kImageHeightTag);
  if (layout->ifd1.present())
    layout->thumbnail_orientation = find_entry(tiff, layout->ifd1, kOrientationTag);
}

bool same_letter(JOCTET byte, char lower) {
  return byte == static_cast<JOCTET>(lower) || byte == static_cast<JOCTET>(lower - 'a' + 'A');
}

bool exif_word_at(const JOCTET* data) {
  return same_letter(data[0], 'e') && same_letter(data[1], 'x') && same_letter(data[2], 'i') &&
         same_letter(data[3], 'f') && data[4] == 0;
}

}  // namespace

const char* exif_problem_text(ExifProblem problem) {
  return kProblemTexts[static_cast<int>(problem)];
}

std::size_t exif_tiff_start(const JOCTET* data, std::size_t length) {
  for (std::size_t skipped = 0; skipped <= 4; ++skipped)
    if (length >= skipped + kExifHeaderLength && exif_word_at(data + skipped))
      return skipped + kExifHeaderLength;
  return 0;
}

bool is_exif_marker(const jpeg_marker_struct& marker) {
  return marker.marker == JPEG_APP0 + 1 && exif_tiff_start(marker.data, marker.data_length) != 0;
}

const jpeg_marker_struct* first_exif_marker(j_decompress_ptr source) {
  for (jpeg_saved_marker_ptr marker = source->marker_list; marker != nullptr; marker = marker->next)
    if (is_exif_marker(*marker)) return marker;
  return nullptr;
}

ExifProblem read_exif_layout(const JOCTET* data, std::size_t length, ExifLayout* layout) {
  *layout = ExifLayout();
  std::size_t tiff_start = exif_tiff_start(data, length);
  if (tiff_start == 0) return ExifProblem::NoExifHeader;
  if (length < tiff_start + kTiffHeaderLength) return ExifProblem::CutShort;
  const JOCTET* start = data + tiff_start;
  bool big_endian = std::memcmp(start, "MM", 2) == 0;
  if (!big_endian && std::memcmp(start, "II", 2) != 0) return ExifProblem::NoByteOrder;
  TiffView tiff(start, length - tiff_start, big_endian);
  if (tiff.u16(2) != 42) return ExifProblem::NoTiffMark;
  layout->tiff_start = tiff_start;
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
  if (entry.is_one_short() && entry.value >= 1 && entry.value <= 8)
    return static_cast<int>(entry.value);
  *problem = ExifProblem::BadOrientation;
  return 1;
}
