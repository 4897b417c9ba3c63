// exiftool as the independent reader: after -nogps it shows no position in any
// EXIF block or XMP packet of the shapes it reads, and after -autorotate no
// orientation but 1 and no pixel size but the output's, in EXIF or XMP.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/transformer/exif_test_support.h"

using namespace exif_test;
using transformer_test::kWithoutProgress;

namespace {

const std::string kOrvex = PROGRAM_ORVEX;
const char* const kExiftool = "/usr/bin/exiftool";

// The result is worked out once per process. The file is also run, since a script can be present
// and executable and still fail to start.
bool exiftool_available() {
  static const bool available =
      access(kExiftool, X_OK) == 0 && run_program(kExiftool, {"-ver"}).status == 0;
  return available;
}

// This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper it
// would leave only the helper and the test would go on.
#define SKIP_WITHOUT_EXIFTOOL()                                                 \
  if (!exiftool_available())                                                    \
  GTEST_SKIP() << "no exiftool: /usr/bin/exiftool (libimage-exiftool-perl, "     \
                  "installed by scripts/setup.sh) is missing"

// What exiftool reads of the tags asked for, one "[group] name: value" a line.
std::vector<std::string> exiftool_lines(const std::string& path,
                                        const std::vector<std::string>& tags) {
  // -a keeps repeated tags, without which a second block or packet could go unseen. -G1 names the
  // exact table, such as IFD0 or IFD1, -s prints tag names instead of descriptions, and -n gives
  // orientations as numbers.
  std::vector<std::string> args = {"-a", "-G1", "-s", "-n"};
  args.insert(args.end(), tags.begin(), tags.end());
  args.push_back(path);
  RunResult run = run_program(kExiftool, args);
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The whole line is searched, group and value included, so a position under an unexpected group
// still counts. A line that matches several words is listed once.
std::vector<std::string> positions(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (line.find("GPS") != std::string::npos || line.find("Latitude") != std::string::npos ||
        line.find("Longitude") != std::string::npos)
      found.push_back(line);
  return found;
}

// The length is given so that the closing zero byte, part of the marker's signature, is kept: 28
// characters and the zero make 29.
const std::string kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
const std::string kExifNs = "http://ns.adobe.com/exif/1.0/";

// The start tag of rdf:Description is left open, so the body has to close it. A body may begin
// with attributes and then a ">", or with the ">" itself when it holds only elements.
std::string packet(const std::string& namespaces, const std::string& body) {
  return "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta "
         "xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
         "<rdf:Description rdf:about=''" + namespaces + body +
         "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// A camera block whose GPS table the EXIF IFD or IFD1 points to instead of IFD0.
std::string gps_linked_from(Ifd holder) {
  ExifContents contents = camera_contents(true, 1, 48, 32, "");
  // IFD1 gets one field just to have an entry that can be overwritten with the GPS pointer.
  contents.ifd1 = {short_field(0x0103, 6)};
  contents.order = {Section::ExifIfd, Section::Ifd1, Section::GpsIfd};
  BuiltExif built = build_exif(contents);
  BlockWriter w(true);
  std::uint32_t gps = w.get32(built.data, built.value_at(Ifd::Ifd0, kGpsPointer));
  // Only the tag number changes, so IFD0 keeps its size and order of bytes, but it no longer leads
  // to the GPS table. The table's bytes stay where they are.
  w.put16(&built.data, built.entries.at({Ifd::Ifd0, kGpsPointer}), 0x9999);
  std::size_t entry = built.entries.at({holder, holder == Ifd::Exif ? kExposure : 0x0103});
  // A TIFF entry is 12 bytes: the tag at 0, the type at 2, the count at 4 and the value at 8. The
  // borrowed entry becomes one LONG holding the table's offset, and as all is written in place no
  // other offset shifts.
  w.put16(&built.data, entry, kGpsPointer);
  w.put16(&built.data, entry + 2, kLong);
  w.put32(&built.data, entry + 4, 1);
  w.put32(&built.data, entry + 8, gps);
  return built.data;
}

std::string utf16_big_endian(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The high byte goes first, so "A" becomes 00 41. This gives UTF-16 for ASCII text only.
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

std::string extended_chunk(const std::string& whole, const std::string& guid, std::size_t offset,
                           std::size_t length) {
  // A chunk starts with a 35-byte signature, zero included, then the 32-character GUID that ties
  // it to the main packet's HasExtendedXMP.
  std::string data = std::string("http://ns.adobe.com/xmp/extension/\0", 35) + guid;
  // The full length and then this chunk's offset follow, four bytes each, highest byte first. A
  // reader needs both to put the chunks together.
  for (std::uint32_t v : {static_cast<std::uint32_t>(whole.size()), static_cast<std::uint32_t>(offset)})
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<char>(v >> shift & 0xFF));
  return data + whole.substr(offset, length);
}

// Each string in app1 is the content of one APP1 marker, in file order; the extended XMP shape
// needs three.
struct Shape {
  const char* name;
  std::vector<std::string> app1;
};

std::vector<Shape> shapes() {
  const std::string camera = build_exif(camera_contents(true, 1, 48, 32, "")).data;
  const std::string exif_ns = " xmlns:exif='" + kExifNs + "'";
  const std::string guid = "0123456789ABCDEF0123456789ABCDEF";
  const std::string extended =
      packet(exif_ns, "><exif:GPSLatitude>48,51.4N</exif:GPSLatitude><exif:GPSLongitude>"
                      "2,17.7E</exif:GPSLongitude>");
  // The position sits inside 80 nested elements, so a reader that gives up at a smaller depth
  // would miss it.
  std::string deep;
  for (int i = 0; i < 80; ++i) deep += "<a:n xmlns:a='urn:deep'>";
  deep += "<exif:GPSLatitude>48,51.4N</exif:GPSLatitude>";
  for (int i = 0; i < 80; ++i) deep += "</a:n>";
  std::string any_byte = camera;
  // Byte 5 is the second of the two zeros after "Exif", so the signature is no longer the usual
  // one while the TIFF data is untouched.
  any_byte[5] = '\xFF';
  // The extended packet is cut at "51.4", inside the latitude: the first chunk ends with "48," and
  // the second starts with "51.4N". Neither holds the whole value, so a search of single markers
  // would not find it.
  return {
      {"EXIF after \"Exif\\0\\xff\"", {any_byte}},
      {"EXIF after \"\\0\\0Exif\\0\\0\"", {std::string(2, '\0') + camera}},
      {"a GPS table linked from the EXIF IFD", {gps_linked_from(Ifd::Exif)}},
      {"a GPS table linked from IFD1", {gps_linked_from(Ifd::Ifd1)}},
      {"XMP whose EXIF prefix nothing binds",
       {kXmpHeader + "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><rdf:Description "
                     "exif:GPSLatitude='48,51.4N'/></rdf:RDF></x:xmpmeta>"}},
      {"XMP under another prefix",
       {kXmpHeader + packet(" xmlns:e='" + kExifNs + "'", " e:GPSLatitude='48,51.4N'>")}},
      {"XMP in an element with its own namespace",
       {kXmpHeader + packet("", "><e:GPSLatitude xmlns:e='" + kExifNs +
                                    "'>48,51.4N</e:GPSLatitude>")}},
      {"XMP in UTF-16",
       {kXmpHeader + "\xFE\xFF" + utf16_big_endian(packet(exif_ns, " exif:GPSLatitude='48,51.4N'>"))}},
      {"XMP nested 80 elements deep", {kXmpHeader + packet(exif_ns, ">" + deep)}},
      {"extended XMP",
       {kXmpHeader + packet(" xmlns:xmpNote='http://ns.adobe.com/xmp/note/'",
                            " xmpNote:HasExtendedXMP='" + guid + "'>"),
        extended_chunk(extended, guid, 0, extended.find("51.4")),
        extended_chunk(extended, guid, extended.find("51.4"), std::string::npos)}},
      {"an XMP packet that cannot be read to its end",
       {kXmpHeader + packet(exif_ns, " exif:GPSLatitude='48,51.4N'><exif:GPSLongitude>2,17.7E")}},
  };
}

TEST(ExiftoolOracle, NoGpsLeavesNoPositionThatExiftoolReads) {
  SKIP_WITHOUT_EXIFTOOL();
  FixtureImage image;
  image.width = 48;
  image.height = 32;
  // Each shape goes through a plain copy and an autorotating run, as -nogps has to hold in both.
  // Every run gets its own folder, so no output of an earlier one can be read by mistake.
  for (const Shape& shape : shapes()) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-copy", "all", "-nogps"}, {"-autorotate", "-nogps"}}) {
      SCOPED_TRACE(::testing::Message() << shape.name << " " << ::testing::PrintToString(args));
      TempDir dir;
      dir.write("a.jpg", jpeg_with_app1(image, shape.app1));
      // exiftool must find a position in the input first; otherwise an empty answer for the output
      // would prove nothing.
      ASSERT_FALSE(positions(exiftool_lines(dir.file("a.jpg"), {"-gps:all", "-xmp:all"})).empty());
      std::vector<std::string> all = args;
      all.insert(all.end(), {"-outfile", "out.jpg", "a.jpg"});
      RunResult r = run_in(dir, kOrvex, all, kWithoutProgress);
      ASSERT_LE(r.status, 2) << r.err;
      EXPECT_EQ(positions(exiftool_lines(dir.file("out.jpg"), {"-gps:all", "-xmp:all"})),
                std::vector<std::string>())
          << r.err;
    }
  }
}

TEST(ExiftoolOracle, AutorotateLeavesNoOtherOrientationOrSize) {
  SKIP_WITHOUT_EXIFTOOL();
  FixtureImage thumbnail;
  thumbnail.width = 32;
  thumbnail.height = 16;
  thumbnail.quality = 75;
  // The first block says 6 in IFD0 and again in IFD1, beside a real thumbnail. The second is
  // little-endian and says 8, so it must be reset without having a say in the turn.
  ExifContents first = camera_contents(true, 6, 48, 32, make_jpeg(thumbnail));
  first.ifd1.push_back(short_field(kOrientation, 6));
  ExifContents second = camera_contents(false, 8, 48, 32, "");
  second.order = {Section::ExifIfd};
  const std::string ns =
      " xmlns:tiff='http://ns.adobe.com/tiff/1.0/' xmlns:exif='" + kExifNs + "'";
  FixtureImage image;
  image.width = 48;
  image.height = 32;
  TempDir dir;
  // The two packets write the orientation in forms that a plain text search misses: a CDATA
  // section, and a resource with an rdf:value. Only the first carries pixel sizes.
  dir.write("a.jpg", jpeg_with_app1(image, {build_exif(first).data, build_exif(second).data,
                                            kXmpHeader + packet(ns, " exif:PixelXDimension='48' "
                                                                    "exif:PixelYDimension='32'>"
                                                                    "<tiff:Orientation><![CDATA[6]]>"
                                                                    "</tiff:Orientation>"),
                                            kXmpHeader + packet(ns, "><tiff:Orientation "
                                                                    "rdf:parseType='Resource'><rdf:"
                                                                    "value>6</rdf:value></tiff:"
                                                                    "Orientation>")}));
  RunResult r = run_in(dir, kOrvex, {"-autorotate", "a.jpg"}, kWithoutProgress);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = exiftool_lines(
      dir.file("a_auto.jpg"), {"-Orientation", "-ExifImageWidth", "-ExifImageHeight"});
  // The image is turned by 6, so 48 x 32 becomes 32 x 48 in every place. The spaces matter:
  // exiftool pads tag names to 32 columns. It reports the XMP PixelXDimension and PixelYDimension
  // under the ExifImage names too.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"[IFD0]", "Orientation                     : 1"},
      {"[IFD1]", "Orientation                     : 1"},
      {"[ExifIFD]", "ExifImageWidth                  : 32"},
      {"[ExifIFD]", "ExifImageHeight                 : 48"},
      {"[XMP-tiff]", "Orientation                     : 1"},
      {"[XMP-exif]", "ExifImageWidth                  : 32"},
      {"[XMP-exif]", "ExifImageHeight                 : 48"},
  };
  // The loop alone would pass if exiftool printed nothing, or if a tag had been removed instead of
  // corrected. The counts make sure that each one is still there.
  std::size_t orientations = 0, sizes = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    bool known = false;
    // A line passes if one pair fits it in both group and value, so a right value in an unlisted
    // group still fails.
    for (const auto& [group, rest] : expected)
      known = known || (line.rfind(group, 0) == 0 && line.find(rest) != std::string::npos);
    EXPECT_TRUE(known);
    orientations += line.find("Orientation") != std::string::npos;
    sizes += line.find("ExifImage") != std::string::npos;
  }
  EXPECT_EQ(orientations, 5u);  // IFD0 and IFD1 of the first block, IFD0 of the second, two XMP
  // Two sizes from each of the two blocks make four, and the packet adds two.
  EXPECT_EQ(sizes, 6u);         // both blocks' EXIF IFDs and the first packet
}

}  // namespace
