// The GPS position taken out of EXIF blocks and XMP packets: no coordinates left
// for an independent reader (Pillow), every other tag and byte as it was.
#include "transformer/metadata/exif_gps.h"

#include <gtest/gtest.h>

#include "tests/transformer/exif_test_support.h"
#include "transformer/metadata/exif_layout.h"

using namespace exif_test;

namespace {

// One order of the sections after IFD0 and one byte order. Where the GPS table lies decides which
// neighbours a badly bounded erase would hit, so the tests repeat the same checks over several
// orders.
struct GpsLayout {
  const char* name;
  bool big_endian;
  std::vector<Section> order;
};

// Keep the first entry big-endian and keep its EXIF IFD and thumbnail: tests below patch that
// block with BlockWriter(true) and look those sections up.
const GpsLayout kGpsLayouts[] = {
    {"big-endian camera order",
     true,
     {Section::ExifIfd, Section::GpsIfd, Section::Ifd1, Section::Thumbnail}},
    {"little-endian, GPS first",
     false,
     {Section::GpsIfd, Section::Ifd1, Section::Thumbnail, Section::ExifIfd}},
    {"GPS last, no IFD1", true, {Section::ExifIfd, Section::GpsIfd}},
    {"GPS alone", false, {Section::GpsIfd}},
};

// The layouts share the same contents and differ only in byte order and in the order of sections,
// which replaces the one set by camera_contents.
BuiltExif gps_block(const GpsLayout& c) {
  ExifContents contents = camera_contents(c.big_endian, 6, 640, 480, std::string(30, 'T'));
  contents.order = c.order;
  return build_exif(contents);
}

// An IFD entry as stored. The value field is read as one 32-bit number whether it holds the value
// itself or an offset, so an offset that was changed by mistake also makes two entries unequal.
struct Entry {
  std::uint32_t tag, type, count, value;
  bool operator==(const Entry& o) const {
    return tag == o.tag && type == o.type && count == o.count && value == o.value;
  }
};

// IFD0 as a reader sees it: its entries and its link.
std::pair<std::vector<Entry>, std::uint32_t> ifd0_of(const std::string& data, bool big_endian) {
  BlockWriter r(big_endian);
  // Offsets count from the TIFF header, which follows a 6-byte prefix; the header's own offset to
  // IFD0 is at byte 4, hence 10. An offset of 8 puts the table at byte 14, its first entry at 16
  // and, with 3 entries, its link at 52. Nothing is checked against the size, so the block must be
  // well formed.
  std::size_t start = 6 + r.get32(data, 10);
  std::size_t count = r.get16(data, start);
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = start + 2 + 12 * i;
    entries.push_back(
        {r.get16(data, at), r.get16(data, at + 2), r.get32(data, at + 4), r.get32(data, at + 8)});
  }
  return {entries, r.get32(data, start + 2 + 12 * count)};
}

TEST(ExifGps, StripTakesOutThePointerAndZeroesTheGpsIfd) {
  for (const GpsLayout& c : kGpsLayouts) {
    SCOPED_TRACE(c.name);
    BuiltExif built = gps_block(c);
    std::vector<JOCTET> data = bytes_of(built.data);
    ExifLayout layout;
    ASSERT_EQ(read_exif_layout(data.data(), data.size(), &layout), ExifProblem::None);
    // The layout describes these exact bytes, so it has to be read before they are edited. The
    // edit works in place and the block keeps its length.
    strip_exif_gps(data.data(), data.size(), layout);
    std::string after = string_of(data);

    auto [entries, link] = ifd0_of(built.data, c.big_endian);
    // The expected table is the old one without its GPS pointer, the remaining entries in their
    // old order.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const Entry& e) { return e.tag == kGpsPointer; }),
                  entries.end());
    auto [entries_after, link_after] = ifd0_of(after, c.big_endian);
    EXPECT_EQ(entries_after, entries);
    EXPECT_EQ(link_after, link);

    auto [ifd0_start, ifd0_end] = built.tables.at(Ifd::Ifd0);
    // One entry fewer makes the table 12 bytes shorter: what followed the pointer, the link
    // included, moves up, and the vacated tail must be zero.
    EXPECT_EQ(after.substr(ifd0_end - 12, 12), std::string(12, '\0'));
    // The range runs from the table to the end of its out-of-line values, since the coordinates
    // themselves lie after the entries.
    std::size_t gps_start = built.tables.at(Ifd::Gps).first,
                gps_end = built.values_end.at(Ifd::Gps);
    EXPECT_EQ(after.substr(gps_start, gps_end - gps_start), std::string(gps_end - gps_start, '\0'));
    // Outside the two edited ranges not a byte may differ, so offsets held elsewhere in the block
    // stay valid.
    for (std::size_t i = 0; i < after.size(); ++i) {
      if ((i >= ifd0_start && i < ifd0_end) || (i >= gps_start && i < gps_end)) continue;
      ASSERT_EQ(after[i], built.data[i]) << "byte " << i;
    }
  }
}

// A GPS value that points at bytes another field uses leaves them as they were;
// the rest of the GPS table goes, and so does its pointer.
TEST(ExifGps, AValueOnAnotherFieldLeavesItsBytesAsTheyWere) {
  // The offset is a function because most targets depend on where the built block put its
  // sections. It returns an offset from the TIFF header, 6 less than the index into the data.
  struct ValueCase {
    const char* name;
    std::uint32_t (*offset)(const BuiltExif& built);
  };
  // The first case starts 8 bytes before the end, so a 24-byte latitude runs 16 bytes past it. The
  // last two land inside their target, not on its first byte.
  const ValueCase cases[] = {
      {"past the marker",
       [](const BuiltExif& b) { return static_cast<std::uint32_t>(b.data.size() - 6 - 8); }},
      {"on the TIFF header", [](const BuiltExif&) { return std::uint32_t{0}; }},
      {"on IFD0", [](const BuiltExif&) { return std::uint32_t{8}; }},
      {"on the EXIF IFD",
       [](const BuiltExif& b) {
         return static_cast<std::uint32_t>(b.tables.at(Ifd::Exif).first - 6);
       }},
      {"in the maker note",
       [](const BuiltExif& b) {
         return BlockWriter(true).get32(b.data, b.value_at(Ifd::Exif, kMakerNote)) + 12;
       }},
      {"on the thumbnail",
       [](const BuiltExif& b) { return static_cast<std::uint32_t>(b.thumbnail_at - 6 + 4); }},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    BuiltExif built = gps_block(kGpsLayouts[0]);
    std::uint32_t offset = c.offset(built);
    BlockWriter(true).put32(&built.data, built.value_at(Ifd::Gps, kGpsLatitude), offset);
    std::vector<JOCTET> data = bytes_of(built.data);
    ExifLayout layout;
    ASSERT_EQ(read_exif_layout(data.data(), data.size(), &layout), ExifProblem::None);
    strip_exif_gps(data.data(), data.size(), layout);
    std::string after = string_of(data);
    // A latitude is three rationals of 8 bytes, 24 in all. The end is clamped for the value that
    // overruns the block, where only the last 8 bytes can be compared.
    std::size_t at = 6 + offset, end = std::min<std::size_t>(at + 24, after.size());
    auto [ifd0_start, ifd0_end] = built.tables.at(Ifd::Ifd0);
    for (std::size_t i = at; i < end; ++i) {
      // IFD0 changes by right when its pointer is removed. For the value on the TIFF header this
      // leaves the 8 header bytes to compare.
      if (i >= ifd0_start && i < ifd0_end) continue;
      ASSERT_EQ(after[i], built.data[i]) << "byte " << i;
    }
    // Reading the block again shows that it still parses and that no link to a GPS table is left.
    ExifLayout stripped;
    ASSERT_EQ(read_exif_layout(data.data(), data.size(), &stripped), ExifProblem::None);
    EXPECT_EQ(stripped.gps_link_count, 0);
    std::size_t gps_start = built.tables.at(Ifd::Gps).first;
    EXPECT_EQ(after.substr(gps_start, 12), std::string(12, '\0'));
  }
}

// Readers follow a GPS pointer from any IFD, not only IFD0's.
TEST(ExifGps, EveryIfdLosesItsGpsPointer) {
  // The replaced tag must exist in the holder's table, because its entry is overwritten where it
  // stands and none is added.
  struct HolderCase {
    const char* name;
    Ifd holder;
    std::uint16_t replaced;  // the tag whose entry becomes the GPS pointer
  };
  for (const HolderCase& c :
       {HolderCase{"the EXIF IFD", Ifd::Exif, kExposure}, HolderCase{"IFD1", Ifd::Ifd1, 0x0103}}) {
    SCOPED_TRACE(c.name);
    ExifContents contents = camera_contents(true, 6, 640, 480, std::string(30, 'T'));
    contents.order = {Section::ExifIfd, Section::Ifd1, Section::Thumbnail, Section::GpsIfd};
    BuiltExif built = build_exif(contents);
    // IFD0's pointer becomes another tag; an entry of the holder points there instead.
    BlockWriter w(true);
    std::uint32_t gps_offset = w.get32(built.data, built.value_at(Ifd::Ifd0, kGpsPointer));
    // Under another tag the old entry no longer counts as a link, which leaves the holder's entry
    // as the only way to the GPS table.
    w.put16(&built.data, built.entries.at({Ifd::Ifd0, kGpsPointer}), 0x9999);
    std::size_t entry = built.entries.at({c.holder, c.replaced});
    w.put16(&built.data, entry, kGpsPointer);
    // All 12 bytes of the entry are rewritten: tag, type at 2, count at 4, value at 8. A single
    // LONG fits the value field, so the offset is stored there directly.
    w.put16(&built.data, entry + 2, kLong);
    w.put32(&built.data, entry + 4, 1);
    w.put32(&built.data, entry + 8, gps_offset);
    std::vector<JOCTET> data = bytes_of(built.data);
    ExifLayout layout;
    ASSERT_EQ(read_exif_layout(data.data(), data.size(), &layout), ExifProblem::None);
    // Without this check the count of 0 after the strip could pass on a block whose pointer was
    // never recognised.
    ASSERT_EQ(layout.gps_link_count, 1);
    strip_exif_gps(data.data(), data.size(), layout);
    ExifLayout stripped;
    ASSERT_EQ(read_exif_layout(data.data(), data.size(), &stripped), ExifProblem::None);
    EXPECT_EQ(stripped.gps_link_count, 0);
    EXPECT_EQ(string_of(data).substr(6 + gps_offset, 12), std::string(12, '\0'));
  }
}

// The length is explicit because the header ends in a NUL, which a plain C string constructor
// would drop: 28 characters and the NUL make 29.
const std::string kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);

TEST(ExifGps, PillowReadsNoPositionAndTheSameOtherTags) {
  SKIP_WITHOUT_PILLOW();
  for (const GpsLayout& c : kGpsLayouts) {
    SCOPED_TRACE(c.name);
    // The packet carries its own copy of the latitude, so clearing the EXIF block alone would
    // still leave a position in the file.
    std::string xmp = kXmpHeader +
                      "<x:xmpmeta xmlns:exif='http://ns.adobe.com/exif/1.0/'><rdf:Description "
                      "exif:GPSLatitude=\"48,51.4N\"/></x:xmpmeta>";
    std::string jpeg = jpeg_with_app1(FixtureImage(), {gps_block(c).data, xmp});
    MarkerRun how;
    how.upright = false;
    how.edits.strip_gps = true;
    std::string output = run_markers(jpeg, how).output;
    TempDir dir;
    dir.write("in.jpg", jpeg);
    dir.write("out.jpg", output);
    std::vector<std::string> before = pillow_tags(dir.file("in.jpg"));
    std::vector<std::string> after = pillow_tags(dir.file("out.jpg"));
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], before[0]);
    // The input must show a position to Pillow first; otherwise its absence from the output would
    // prove nothing.
    EXPECT_EQ(before[1], "True");
    EXPECT_EQ(after[1], "False");
    EXPECT_EQ(after[2], before[2]);
    EXPECT_NE(before[3], "[]");
    EXPECT_EQ(after[3], "[]");
    std::string packet = app1_starting(output, kXmpHeader);
    // The property is overwritten at the same length, and its name has to go along with its value.
    EXPECT_EQ(packet.size(), xmp.size());
    EXPECT_EQ(packet.find("GPS"), std::string::npos);
  }
}

// With no sure way to find the position in a damaged block, the block goes; every
// EXIF marker loses its position, not only the first.
TEST(ExifGps, ADamagedBlockIsLeftOutWithAWarning) {
  std::string good = gps_block(kGpsLayouts[0]).data;
  std::string damaged = good;
  // A marker segment holds at most 65533 bytes of data, so an IFD0 offset of 65535 lies outside
  // whatever the block's size.
  BlockWriter(true).put32(&damaged, 10, 0xFFFF);  // IFD0 beyond the marker
  // The damaged block stands between two good ones, so stopping at the first block or at the
  // damage would leave the last one unstripped.
  std::string jpeg = jpeg_with_app1(FixtureImage(), {good, damaged, good});
  MarkerRun how;
  how.upright = false;
  how.edits.strip_gps = true;
  ::testing::internal::CaptureStderr();
  std::string output = run_markers(jpeg, how).output;
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(": damaged EXIF block (an IFD lies outside the marker): left out, so that "
                     "no GPS position remains\n"),
            std::string::npos)
      << err;
  std::vector<std::string> copied;
  for (const Segment& s : extra_markers(output))
    if (s.code == 0xE1) copied.push_back(s.data);
  // Of three blocks two remain: the damaged one is dropped whole, the others are kept and must
  // still parse without a GPS pointer.
  ASSERT_EQ(copied.size(), 2u);
  for (const std::string& block : copied) {
    std::vector<JOCTET> data = bytes_of(block);
    ExifLayout layout;
    ASSERT_EQ(read_exif_layout(data.data(), data.size(), &layout), ExifProblem::None);
    EXPECT_FALSE(layout.gps_pointer.present());
  }
}

}  // namespace
