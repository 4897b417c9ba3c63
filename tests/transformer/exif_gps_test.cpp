// The GPS position taken out of EXIF blocks and XMP packets: no coordinates left
// for an independent reader (Pillow), every other tag and byte as it was.
#include "transformer/metadata/exif_gps.h"

#include <gtest/gtest.h>

#include "tests/transformer/exif_test_support.h"
#include "transformer/metadata/exif_layout.h"
#include "transformer/metadata/xmp_packet.h"

using namespace exif_test;

namespace {

struct GpsLayout {
  const char* name;
  bool big_endian;
  std::vector<Section> order;
};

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

BuiltExif gps_block(const GpsLayout& c) {
  ExifContents contents = camera_contents(c.big_endian, 6, 640, 480, std::string(30, 'T'));
  contents.order = c.order;
  return build_exif(contents);
}

struct Entry {
  std::uint32_t tag, type, count, value;
  bool operator==(const Entry& o) const {
    return tag == o.tag && type == o.type && count == o.count && value == o.value;
  }
};

// IFD0 as a reader sees it: its entries and its link.
std::pair<std::vector<Entry>, std::uint32_t> ifd0_of(const std::string& data, bool big_endian) {
  BlockWriter r(big_endian);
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
    ASSERT_EQ(strip_exif_gps(data.data(), data.size(), layout), ExifProblem::None);
    std::string after = string_of(data);

    auto [entries, link] = ifd0_of(built.data, c.big_endian);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const Entry& e) { return e.tag == kGpsPointer; }),
                  entries.end());
    auto [entries_after, link_after] = ifd0_of(after, c.big_endian);
    EXPECT_EQ(entries_after, entries);
    EXPECT_EQ(link_after, link);

    auto [ifd0_start, ifd0_end] = built.tables.at(Ifd::Ifd0);
    EXPECT_EQ(after.substr(ifd0_end - 12, 12), std::string(12, '\0'));
    std::size_t gps_start = built.tables.at(Ifd::Gps).first,
                gps_end = built.values_end.at(Ifd::Gps);
    EXPECT_EQ(after.substr(gps_start, gps_end - gps_start), std::string(gps_end - gps_start, '\0'));
    for (std::size_t i = 0; i < after.size(); ++i) {
      if ((i >= ifd0_start && i < ifd0_end) || (i >= gps_start && i < gps_end)) continue;
      ASSERT_EQ(after[i], built.data[i]) << "byte " << i;
    }
  }
}

TEST(ExifGps, AValueThatCannotBeZeroedSafelyStopsTheStrip) {
  struct ValueCase {
    const char* name;
    std::uint32_t (*offset)(const BuiltExif& built);
  };
  const ValueCase cases[] = {
      {"past the marker",
       [](const BuiltExif& b) { return static_cast<std::uint32_t>(b.data.size() - 6 - 8); }},
      {"on the TIFF header", [](const BuiltExif&) { return std::uint32_t{0}; }},
      {"on IFD0", [](const BuiltExif&) { return std::uint32_t{8}; }},
      {"on the GPS IFD itself",
       [](const BuiltExif& b) {
         return static_cast<std::uint32_t>(b.tables.at(Ifd::Gps).first - 6);
       }},
      {"on the EXIF IFD",
       [](const BuiltExif& b) {
         return static_cast<std::uint32_t>(b.tables.at(Ifd::Exif).first - 6);
       }},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    BuiltExif built = gps_block(kGpsLayouts[0]);
    BlockWriter(true).put32(&built.data, built.value_at(Ifd::Gps, kGpsLatitude), c.offset(built));
    std::vector<JOCTET> data = bytes_of(built.data);
    ExifLayout layout;
    ASSERT_EQ(read_exif_layout(data.data(), data.size(), &layout), ExifProblem::None);
    EXPECT_EQ(strip_exif_gps(data.data(), data.size(), layout), ExifProblem::GpsValueOutside);
    EXPECT_EQ(string_of(data), built.data);
  }
}

const std::string kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);

TEST(ExifGps, XmpGpsPropertiesBecomeSpaces) {
  struct XmpCase {
    const char* name;
    std::string text;
    std::vector<std::string> blanked;  // the pieces of text that become spaces
  };
  const XmpCase cases[] = {
      {"attributes",
       "<rdf:Description exif:GPSLatitude=\"48,51.4N\" exif:GPSLongitude='2,17.7E' "
       "tiff:Make=\"X\"/>",
       {"exif:GPSLatitude=\"48,51.4N\"", "exif:GPSLongitude='2,17.7E'"}},
      {"elements",
       "<d><exif:GPSLatitude>48,51.4N</exif:GPSLatitude><exif:ExposureTime>1/250</"
       "exif:ExposureTime></d>",
       {"<exif:GPSLatitude>48,51.4N</exif:GPSLatitude>"}},
      {"an element with structure",
       "<exif:GPSVersionID><rdf:Seq><rdf:li>2</rdf:li></rdf:Seq></exif:GPSVersionID >!",
       {"<exif:GPSVersionID><rdf:Seq><rdf:li>2</rdf:li></rdf:Seq></exif:GPSVersionID >"}},
      {"an empty element, a spaced attribute",
       "<exif:GPSAltitude/><rdf:Description\n exif:GPSAltitudeRef = \"0\"/>",
       {"<exif:GPSAltitude/>", "exif:GPSAltitudeRef = \"0\""}},
      {"other names and a closing tag alone",
       "<a exif:GPX=\"1\" myexif:GPSLatitude=\"1\"/></exif:GPSLatitude>",
       {}},
      {"unclosed", "<exif:GPSLatitude>48,51.4N exif:GPSLongitude=\"2", {}},
      {"outside a tag, inside a value",
       "<a b=\"exif:GPSLatitude='1'\"> exif:GPSLongitude=\"2\" </a>",
       {}},
  };
  for (const XmpCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected = kXmpHeader + c.text;
    for (const std::string& piece : c.blanked)
      expected.replace(expected.find(piece), piece.size(), std::string(piece.size(), ' '));
    std::vector<JOCTET> packet = bytes_of(kXmpHeader + c.text);
    blank_xmp_gps(packet.data(), packet.size());
    EXPECT_EQ(string_of(packet), expected);
  }
}

TEST(ExifGps, PillowReadsNoPositionAndTheSameOtherTags) {
  SKIP_WITHOUT_PILLOW();
  for (const GpsLayout& c : kGpsLayouts) {
    SCOPED_TRACE(c.name);
    std::string xmp =
        kXmpHeader + "<x:xmpmeta><rdf:Description exif:GPSLatitude=\"48,51.4N\"/></x:xmpmeta>";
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
    EXPECT_EQ(before[1], "True");
    EXPECT_EQ(after[1], "False");
    EXPECT_EQ(after[2], before[2]);
    EXPECT_NE(before[3], "[]");
    EXPECT_EQ(after[3], "[]");
    std::string packet = app1_starting(output, kXmpHeader);
    EXPECT_EQ(packet.size(), xmp.size());
    EXPECT_EQ(packet.find("GPS"), std::string::npos);
  }
}

// With no sure way to find the position in a damaged block, the block goes; every
// EXIF marker loses its position, not only the first.
TEST(ExifGps, ADamagedBlockIsLeftOutWithAWarning) {
  std::string good = gps_block(kGpsLayouts[0]).data;
  std::string damaged = good;
  BlockWriter(true).put32(&damaged, 10, 0xFFFF);  // IFD0 beyond the marker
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
  ASSERT_EQ(copied.size(), 2u);
  for (const std::string& block : copied) {
    std::vector<JOCTET> data = bytes_of(block);
    ExifLayout layout;
    ASSERT_EQ(read_exif_layout(data.data(), data.size(), &layout), ExifProblem::None);
    EXPECT_FALSE(layout.gps_pointer.present());
  }
}

}  // namespace
