// The EXIF reader and its in-place patches over blocks laid out as cameras and
// editors write them, and over hostile blocks: found fields in the right places,
// patched fields in their own type, every other byte as it was.
#include "transformer/metadata/exif_layout.h"

#include <gtest/gtest.h>

#include "tests/transformer/exif_test_support.h"
#include "transformer/metadata/exif_gps.h"
#include "transformer/metadata/exif_patch.h"

using namespace exif_test;

namespace {

// Tests run the EXIF reader and its patches over blocks that build_exif makes in memory, which
// also reports where each table and entry landed. The layout tests take their rows from one table,
// read the block, and compare presence, offsets and patched bytes with those reported positions.
// The hostile tests damage a copy of one big-endian block and check the problem the reader names.
// Positions count from the start of the marker's data, while offsets stored in the block count
// from the TIFF header 6 bytes later, so conversions by 6 recur. A layout must come from a
// successful read before it is handed to a patch.
struct LayoutCase {
  const char* name;
  bool big_endian;
  // Lists what follows IFD0, which the builder always writes first, at offset 8. A section missing
  // here also gets no pointer or link, so an empty list leaves IFD0 alone.
  std::vector<Section> order;
  int orientation;  // 0: no orientation entry
  bool long_sizes;
};

const LayoutCase kLayouts[] = {
    {"big-endian camera order",
     true,
     {Section::ExifIfd, Section::GpsIfd, Section::Ifd1, Section::Thumbnail},
     6,
     false},
    {"little-endian camera order",
     false,
     {Section::ExifIfd, Section::GpsIfd, Section::Ifd1, Section::Thumbnail},
     8,
     false},
    {"IFD1 before the EXIF IFD",
     false,
     {Section::Ifd1, Section::Thumbnail, Section::GpsIfd, Section::ExifIfd},
     3,
     false},
    {"thumbnail before IFD1, big-endian",
     true,
     {Section::Thumbnail, Section::ExifIfd, Section::Ifd1, Section::GpsIfd},
     5,
     false},
    {"no IFD1", true, {Section::ExifIfd, Section::GpsIfd}, 7, true},
    {"no GPS IFD, LONG pixel sizes",
     false,
     {Section::ExifIfd, Section::Ifd1, Section::Thumbnail},
     2,
     true},
    {"orientation in IFD0 only", false, {}, 4, false},
    {"no orientation", true, {Section::ExifIfd}, 0, false},
};

ExifContents contents_for(const LayoutCase& c) {
  ExifContents contents =
      camera_contents(c.big_endian, static_cast<std::uint32_t>(c.orientation), 640, 480,
                      std::string("\xFF\xD8 not decoded here \xFF\xD9", 22));
  // camera_ifd0 returns make, orientation and X resolution in that order, so index 1 is the
  // orientation. Reordering that list would make this drop another field.
  if (c.orientation == 0) contents.ifd0.erase(contents.ifd0.begin() + 1);
  // camera_contents writes the pixel sizes as SHORT, so the EXIF fields are rebuilt here to honour
  // long_sizes. They stay unwritten when the order has no EXIF section.
  contents.exif = camera_exif_ifd(640, 480, c.long_sizes);
  contents.order = c.order;
  return contents;
}

// Gives the presence a test should expect, since the builder writes exactly the sections named in
// the order.
bool has(const LayoutCase& c, Section section) {
  return std::find(c.order.begin(), c.order.end(), section) != c.order.end();
}

TEST(ExifLayout, FindsEveryFieldInEachLayout) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    BuiltExif built = build_exif(contents_for(c));
    std::vector<JOCTET> data = bytes_of(built.data);
    ExifLayout layout;
    ASSERT_EQ(read_exif_layout(data.data(), data.size(), &layout), ExifProblem::None);
    ExifProblem problem;
    // A missing orientation reads as 1, without a problem being reported.
    EXPECT_EQ(exif_orientation(layout, &problem), c.orientation == 0 ? 1 : c.orientation);
    EXPECT_EQ(problem, ExifProblem::None);
    EXPECT_EQ(layout.exif_ifd.present(), has(c, Section::ExifIfd));
    EXPECT_EQ(layout.pixel_width.present(), has(c, Section::ExifIfd));
    EXPECT_EQ(layout.gps_ifd.present(), has(c, Section::GpsIfd));
    EXPECT_EQ(layout.ifd1.present(), has(c, Section::Ifd1));
    ThumbnailSpan span;
    // This has to stop the test on a mismatch, because span is read below only on the strength of
    // a found thumbnail.
    ASSERT_EQ(find_exif_thumbnail(data.data(), data.size(), layout, &span),
              has(c, Section::Thumbnail));
    if (has(c, Section::Thumbnail)) {
      // span.start is an offset from the TIFF header and thumbnail_at a position in the data,
      // hence the 6.
      EXPECT_EQ(span.start + 6, built.thumbnail_at);
      EXPECT_EQ(span.length, 22u);
    }
  }
}

// Orientation 1 and the size of a turned output; nothing else may move.
TEST(ExifLayout, PatchesChangeOnlyTheirFields) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    BuiltExif built = build_exif(contents_for(c));
    std::vector<JOCTET> data = bytes_of(built.data);
    ExifLayout layout;
    ASSERT_EQ(read_exif_layout(data.data(), data.size(), &layout), ExifProblem::None);
    // Rows without an orientation or an EXIF IFD go through both patches too; there the block must
    // come out unchanged.
    reset_exif_orientation(data.data(), data.size(), layout);
    set_exif_pixel_size(data.data(), data.size(), layout, 480, 640);

    std::string expected = built.data;
    BlockWriter w(c.big_endian);
    // value_at throws for an entry that was never built, so each expected write is guarded by the
    // row. A SHORT fills the first two of the four value bytes in either byte order, so put16 at
    // the value's start is right for both.
    if (c.orientation != 0) w.put16(&expected, built.value_at(Ifd::Ifd0, kOrientation), 1);
    if (has(c, Section::ExifIfd)) {
      if (c.long_sizes) {
        w.put32(&expected, built.value_at(Ifd::Exif, kPixelWidth), 480);
        w.put32(&expected, built.value_at(Ifd::Exif, kPixelHeight), 640);
      } else {
        w.put16(&expected, built.value_at(Ifd::Exif, kPixelWidth), 480);
        w.put16(&expected, built.value_at(Ifd::Exif, kPixelHeight), 640);
      }
    }
    EXPECT_EQ(string_of(data), expected);
  }
}

// Beyond what a JPEG can be, but the field must still say it right.
TEST(ExifLayout, AShortPixelSizeThatCannotHoldTheValueBecomesALong) {
  for (bool big_endian : {true, false}) {
    BuiltExif built = build_exif(camera_contents(big_endian, 1, 640, 480, ""));
    std::vector<JOCTET> data = bytes_of(built.data);
    ExifLayout layout;
    ASSERT_EQ(read_exif_layout(data.data(), data.size(), &layout), ExifProblem::None);
    // 70000 is above 65535, the most a SHORT holds, while 300 fits. Only the width may change
    // type; the height stays a SHORT.
    set_exif_pixel_size(data.data(), data.size(), layout, 70000, 300);
    std::string expected = built.data;
    BlockWriter w(big_endian);
    std::size_t width_entry = built.entries.at({Ifd::Exif, kPixelWidth});
    // An entry is tag at +0, type at +2, count at +4 and value at +8. The count is 1 under both
    // types, so just the type and the four value bytes differ.
    w.put16(&expected, width_entry + 2, kLong);
    w.put32(&expected, width_entry + 8, 70000);
    w.put16(&expected, built.value_at(Ifd::Exif, kPixelHeight), 300);
    EXPECT_EQ(string_of(data), expected);
  }
}

// Each row breaks a good big-endian camera block in one way.
struct HostileCase {
  const char* name;
  // The edits go to a copy of the block, so the positions in built describe it as it was before
  // the damage. The lambdas capture nothing, which lets them convert to this plain function
  // pointer.
  void (*damage)(std::string* data, const BuiltExif& built);
  ExifProblem problem;
};

// Both setters write big-endian, so they suit only blocks built that way, as good_block is. They
// do not check bounds: the position must lie inside the string.
void set16(std::string* d, std::size_t at, std::uint32_t v) { BlockWriter(true).put16(d, at, v); }
void set32(std::string* d, std::size_t at, std::uint32_t v) { BlockWriter(true).put32(d, at, v); }
// Turns a table's position into the offset a pointer would store: IFD0 stands at position 14,
// which gives 8.
std::uint32_t offset_of(const BuiltExif& built, Ifd ifd) {
  return static_cast<std::uint32_t>(built.tables.at(ifd).first - 6);
}
std::size_t entry(const BuiltExif& built, Ifd ifd, std::uint16_t tag) {
  return built.entries.at({ifd, tag});
}

// In the fixed positions below, the TIFF header starts at 6, its mark is at 8 and its IFD0 offset
// at 10. Cutting to 12 bytes therefore leaves 6 of the header's 8.
const HostileCase kHostile[] = {
    {"cut inside the TIFF header", [](std::string* d, const BuiltExif&) { d->resize(12); },
     ExifProblem::CutShort},
    {"no byte order", [](std::string* d, const BuiltExif&) { d->replace(6, 2, "IM"); },
     ExifProblem::NoByteOrder},
    {"no TIFF mark", [](std::string* d, const BuiltExif&) { set16(d, 8, 43); },
     ExifProblem::NoTiffMark},
    {"IFD0 beyond the marker", [](std::string* d, const BuiltExif&) { set32(d, 10, 0xFFFFFFF0); },
     ExifProblem::IfdOutside},
    {"IFD0 inside the TIFF header", [](std::string* d, const BuiltExif&) { set32(d, 10, 2); },
     ExifProblem::IfdOutside},
    {"IFD0 count running past the end",
     [](std::string* d, const BuiltExif& b) { set16(d, b.tables.at(Ifd::Ifd0).first, 0xFFFF); },
     ExifProblem::IfdOutside},
    {"IFD0 table cut by the marker's end",
     [](std::string* d, const BuiltExif& b) { d->resize(b.tables.at(Ifd::Ifd0).second - 2); },
     ExifProblem::IfdOutside},
    {"EXIF IFD beyond the marker",
     [](std::string* d, const BuiltExif& b) {
       // The size includes the 6 bytes before the TIFF header, so used as an offset it points 6
       // bytes past the end.
       set32(d, entry(b, Ifd::Ifd0, kExifPointer) + 8, static_cast<std::uint32_t>(d->size()));
     },
     ExifProblem::IfdOutside},
    {"EXIF IFD is IFD0",
     [](std::string* d, const BuiltExif& b) { set32(d, entry(b, Ifd::Ifd0, kExifPointer) + 8, 8); },
     ExifProblem::IfdsOverlap},
    {"GPS IFD inside IFD0's own table",
     [](std::string* d, const BuiltExif& b) {
       // 18 is the count's 2 bytes, one 12-byte entry, then 4 more: the high half of the second
       // entry's count. That count is 1, so its high half reads as a table of 0 entries, which is
       // in bounds and wrong only by overlapping.
       set32(d, entry(b, Ifd::Ifd0, kGpsPointer) + 8,
             offset_of(b, Ifd::Ifd0) + 18);  // a count of 0
     },
     ExifProblem::IfdsOverlap},
    {"GPS IFD is the EXIF IFD",
     [](std::string* d, const BuiltExif& b) {
       set32(d, entry(b, Ifd::Ifd0, kGpsPointer) + 8, offset_of(b, Ifd::Exif));
     },
     ExifProblem::IfdsOverlap},
    {"IFD1 links back to IFD0",
     [](std::string* d, const BuiltExif& b) { set32(d, b.ifd0_link_at(), 8); },
     ExifProblem::IfdsOverlap},
    {"IFD1 is the GPS IFD",
     [](std::string* d, const BuiltExif& b) { set32(d, b.ifd0_link_at(), offset_of(b, Ifd::Gps)); },
     ExifProblem::IfdsOverlap},
    {"IFD1 beyond the marker",
     [](std::string* d, const BuiltExif& b) { set32(d, b.ifd0_link_at(), 0x7FFFFFFF); },
     ExifProblem::IfdOutside},
    {"GPS pointer of text",
     [](std::string* d, const BuiltExif& b) {
       set16(d, entry(b, Ifd::Ifd0, kGpsPointer) + 2, kAscii);
     },
     ExifProblem::BadPointer},
    {"EXIF pointer of two offsets",
     [](std::string* d, const BuiltExif& b) { set32(d, entry(b, Ifd::Ifd0, kExifPointer) + 4, 2); },
     ExifProblem::BadPointer},
    {"orientation twice",
     [](std::string* d, const BuiltExif& b) {
       // X resolution directly follows orientation, so the tags stay in ascending order and the
       // repetition is the fault to be found, even though the second entry is still a RATIONAL.
       set16(d, entry(b, Ifd::Ifd0, kXResolution), kOrientation);
     },
     ExifProblem::RepeatedTag},
    {"GPS pointer twice",
     [](std::string* d, const BuiltExif& b) {
       set16(d, entry(b, Ifd::Ifd0, kExifPointer), kGpsPointer);
     },
     ExifProblem::RepeatedTag},
};

BuiltExif good_block() {
  return build_exif(camera_contents(true, 6, 640, 480, std::string(40, 'T')));
}

TEST(ExifLayout, HostileBlocksAreRefusedWithTheirProblem) {
  for (const HostileCase& c : kHostile) {
    SCOPED_TRACE(c.name);
    BuiltExif built = good_block();
    std::string damaged = built.data;
    c.damage(&damaged, built);
    std::vector<JOCTET> data = bytes_of(damaged);  // exact size: a read past it shows
    ExifLayout layout;
    EXPECT_EQ(read_exif_layout(data.data(), data.size(), &layout), c.problem);
    // Holds for damage in a later table too: a bad IFD1 link must not leave a half-filled layout
    // with IFD0 present.
    EXPECT_FALSE(layout.ifd0.present());
  }
}

// Past the tables every reader follows, a link back to a table read before is a
// loop that is read once; a second GPS link to the same table is one more link.
TEST(ExifLayout, LinksBackLaterInTheBlockAreReadOnce) {
  BuiltExif built = good_block();
  // A table ends with its 4-byte link to the next one, so the link starts 4 before the end.
  std::size_t ifd1_link = built.tables.at(Ifd::Ifd1).second - 4;
  set32(&built.data, ifd1_link, offset_of(built, Ifd::Ifd1));  // IFD1 follows itself
  std::size_t exposure = entry(built, Ifd::Exif, kExposure);   // the EXIF IFD links the GPS IFD
  // Exposure has the lowest tag in the EXIF IFD, and the GPS pointer's tag is still below the next
  // one, so the table stays sorted. Type, count and value are rewritten as well, since the entry
  // was a RATIONAL stored out of line.
  set16(&built.data, exposure, kGpsPointer);
  set16(&built.data, exposure + 2, kLong);
  set32(&built.data, exposure + 4, 1);
  set32(&built.data, exposure + 8, offset_of(built, Ifd::Gps));
  std::vector<JOCTET> data = bytes_of(built.data);
  ExifLayout layout;
  ASSERT_EQ(read_exif_layout(data.data(), data.size(), &layout), ExifProblem::None);
  // IFD0, EXIF, GPS and IFD1 count once each, despite the loop and the second GPS link.
  EXPECT_EQ(layout.table_count, 4);
  EXPECT_EQ(layout.gps_link_count, 2);
  strip_exif_gps(data.data(), data.size(), layout);
  ASSERT_EQ(read_exif_layout(data.data(), data.size(), &layout), ExifProblem::None);
  // Both links must be gone, the one in the EXIF IFD as well as IFD0's.
  EXPECT_EQ(layout.gps_link_count, 0);
}

TEST(ExifLayout, AnOrientationOutsideOneToEightOrOfAnotherTypeCountsAsOne) {
  struct OrientationCase {
    std::uint16_t type;
    std::uint32_t count, value;
  };
  for (OrientationCase c :
       {OrientationCase{kShort, 1, 0}, {kShort, 1, 9}, {kShort, 2, 6}, {kLong, 1, 6}}) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << c.count << " " << c.value);
    BuiltExif built = good_block();
    std::size_t at = entry(built, Ifd::Ifd0, kOrientation);
    set16(&built.data, at + 2, c.type);
    set32(&built.data, at + 4, c.count);
    // The LONG row also gets its 6 in the first two bytes, so as a big-endian LONG it is 6 * 65536
    // = 393216. Code that ignored the type would see a plausible 6.
    set16(&built.data, at + 8, c.value);
    std::vector<JOCTET> data = bytes_of(built.data);
    ExifLayout layout;
    // A bad orientation does not make the block unreadable; only exif_orientation reports it.
    ASSERT_EQ(read_exif_layout(data.data(), data.size(), &layout), ExifProblem::None);
    ExifProblem problem;
    EXPECT_EQ(exif_orientation(layout, &problem), 1);
    EXPECT_EQ(problem, ExifProblem::BadOrientation);
  }
}

// Every readable damage is read, patched and stripped without a read or write
// outside the marker (the sanitizer build checks that); an unreadable one is
// reported and left alone.
void read_patch_and_strip(std::vector<JOCTET> data) {
  const std::vector<JOCTET> before = data;
  ExifLayout layout;
  if (read_exif_layout(data.data(), data.size(), &layout) != ExifProblem::None) {
    EXPECT_EQ(data, before);
    return;
  }
  ExifProblem problem;
  exif_orientation(layout, &problem);
  // All four edits share the layout read before the first of them, so each must cope with bytes
  // the earlier ones have already changed.
  reset_exif_orientation(data.data(), data.size(), layout);
  set_exif_pixel_size(data.data(), data.size(), layout, 1, 2);
  drop_exif_thumbnail(data.data(), data.size(), layout);
  strip_exif_gps(data.data(), data.size(), layout);
  EXPECT_EQ(data.size(), before.size());
}

TEST(ExifLayout, EveryCutAndEveryFlippedByteIsSafe) {
  const std::string good = good_block().data;
  // The range runs from an empty block to the whole one. The thumbnail comes last, so the longer
  // cuts leave every table intact and shorten only the thumbnail.
  for (std::size_t length = 0; length <= good.size(); ++length)
    read_patch_and_strip(bytes_of(good.substr(0, length)));
  // Starts after the 6-byte Exif signature. The flips invert all bits, the lowest or the highest:
  // a count byte of 5 becomes 250, 4 or 133.
  for (std::size_t at = 6; at < good.size(); ++at) {
    for (unsigned char flip : {0xFF, 0x01, 0x80}) {
      std::string damaged = good;
      damaged[at] = static_cast<char>(damaged[at] ^ flip);
      read_patch_and_strip(bytes_of(damaged));
    }
  }
}

}  // namespace
