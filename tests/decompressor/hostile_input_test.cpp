// Hostile inputs through spoolex: JPEG files cut short in every section, impossible
// frame sizes, damaged markers and missing tables, and colour-map files with every
// fault their reader refuses. Each ends with its message and status; the output is
// whole when the library only warns and absent when it stops (also when it stops
// after the output was begun), the batch ends with a fatal error, and no input
// changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "decompressor_test_support.h"
#include "tests/support/hostile_cases.h"

namespace {

using namespace decompressor_test;
using hostile::expect_messages_in_order;
using hostile::sorted;
using Layout = hostile::JpegLayout;

// Neither side is a multiple of 8, so the last blocks of a row and of a column are partly filled.
// The frame_size bytes in the table below repeat these sides in hex (0x21 is 33, 0x11 is 17, 0x22
// is twice 17), so a change here has to be made there too.
constexpr int kWidth = 33;
constexpr int kHeight = 17;

// Encoded once, on the first call, and shared by the tests here; cases derive new byte strings
// from it and leave it as it is.
const Layout& fixture() {
  static const Layout layout = [] {
    FixtureImage image;
    image.width = kWidth;
    image.height = kHeight;
    // The comment and the APP12 marker are needed by the cases: offset_of(0xFE) and
    // offset_of(0xEC) look for these segments. The text has 27 bytes, so a cut 12 bytes into the
    // segment, after 4 bytes of marker and length, leaves 8 of them.
    image.comments = {"a comment the listing reads"};
    // The length is given because the data holds a zero byte, at which a plain literal would end.
    image.markers = {{JPEG_APP0 + 12, std::string("Ducky\0\x01", 7)}};
    return Layout{make_jpeg(image)};
  }();
  return layout;
}

// The outcome decides the status and the folder listing the test expects. The two stopping
// outcomes leave the same status and files and differ only in the announcement; the other two let
// the batch go on to the next file.
enum class Outcome {
  StopsBeforeOutput,  // status 1, no output file
  StopsOnBegunOutput,  // status 1, the output begun and removed again
  Warns,              // status 2, a whole output, the library's warning
  Succeeds,           // status 0, a whole output
};

// One damaged file and what the program must do with it. The bytes are made when the test runs, so
// listing the cases encodes nothing.
struct HostileJpeg {
  const char* name;
  std::function<std::string(const Layout&)> make;
  // A message with a varying number in it is given as two pieces, the text before the number and
  // the text after it. An empty list asks for nothing by itself; the Succeeds outcome adds its own
  // check for silence.
  std::vector<std::string> messages;  // each on the error stream, in this order
  Outcome outcome;
  // Read for Warns and Succeeds alone. A case that changes the frame size and still decodes has to
  // give its own, as FrameTwiceItsData does with 33 by 34.
  int width = kWidth, height = kHeight;  // of a whole output
};

const std::string kEarlyEnd = "Premature end of JPEG file\n";
const std::string kNoImage = "JPEG datastream contains no image\n";
const std::string kEmptyImage = "Empty JPEG image (DNL not supported)\n";

// Offsets count from the 0xFF of a segment: +1 is the marker code, +2 the length, +4 the first
// data byte. So +9 in the frame header is the component count, +5 in the scan header the first
// component ID, and +5 in a Huffman table the first code count. Two counts of 0xFF make 510 codes,
// more than the 256 a table can hold.
const std::vector<HostileJpeg>& hostile_jpegs() {
  // Past the end of the data the library supplies an end marker, 0xFF 0xD9, and some messages show
  // those bytes. One byte of start marker is followed by the supplied 0xFF, hence "0xff 0xff". A
  // scan header cut at +6 takes 0xFF as the first component's table byte and 0xD9, which is 217,
  // as the second component's ID. The 2304 bytes of the 1024x768 case are 18432 bits: 12288 luma
  // blocks and twice 3072 chroma blocks.
  static const std::vector<HostileJpeg> cases = {
      {"EmptyFile", [](const Layout&) { return std::string(); }, {"Empty input file\n"},
       Outcome::StopsBeforeOutput},
      {"HalfAStartMarker", [](const Layout& f) { return f.cut_at(1); },
       {kEarlyEnd, "Not a JPEG file: starts with 0xff 0xff\n"}, Outcome::StopsBeforeOutput},
      {"StartMarkerOnly", [](const Layout& f) { return f.cut_at(2); }, {kEarlyEnd, kNoImage},
       Outcome::StopsBeforeOutput},
      {"CutInTheJfifMarker", [](const Layout& f) { return f.cut_at(f.offset_of(0xE0) + 9); },
       {kEarlyEnd, kNoImage}, Outcome::StopsBeforeOutput},
      {"CutInTheCommentLength", [](const Layout& f) { return f.cut_at(f.offset_of(0xFE) + 3); },
       {kEarlyEnd, kNoImage}, Outcome::StopsBeforeOutput},
      {"CutInTheComment", [](const Layout& f) { return f.cut_at(f.offset_of(0xFE) + 12); },
       {kEarlyEnd, kNoImage}, Outcome::StopsBeforeOutput},
      {"CutInTheApp12Marker", [](const Layout& f) { return f.cut_at(f.offset_of(0xEC) + 7); },
       {kEarlyEnd, kNoImage}, Outcome::StopsBeforeOutput},
      {"CutInAQuantizationTable",
       [](const Layout& f) { return f.cut_at(f.offset_of(0xDB) + 30); }, {kEarlyEnd, kNoImage},
       Outcome::StopsBeforeOutput},
      {"CutInTheFrameHeader", [](const Layout& f) { return f.cut_at(f.offset_of(0xC0) + 8); },
       {kEarlyEnd, "Bogus marker length\n"}, Outcome::StopsBeforeOutput},
      {"CutInAHuffmanTable", [](const Layout& f) { return f.cut_at(f.offset_of(0xC4) + 12); },
       {kEarlyEnd, "Bogus Huffman table definition\n"}, Outcome::StopsBeforeOutput},
      {"CutBeforeTheScan", [](const Layout& f) { return f.cut_at(f.offset_of(0xDA)); },
       {kEarlyEnd, "Invalid JPEG file structure: missing SOS marker\n"},
       Outcome::StopsBeforeOutput},
      {"CutInTheScanHeader", [](const Layout& f) { return f.cut_at(f.offset_of(0xDA) + 6); },
       {kEarlyEnd, "Invalid component ID 217 in SOS\n"}, Outcome::StopsBeforeOutput},
      {"CutRightAfterTheScanHeader", [](const Layout& f) { return f.cut_at(f.scan_start()); },
       {kEarlyEnd}, Outcome::Warns},
      {"CutInTheMiddleOfTheScan",
       [](const Layout& f) { return f.cut_at((f.scan_start() + f.scan_end()) / 2); },
       {kEarlyEnd}, Outcome::Warns},
      {"NoEndMarker", [](const Layout& f) { return f.cut_at(f.scan_end()); }, {kEarlyEnd},
       Outcome::Warns},
      {"ZeroHeight", [](const Layout& f) { return f.frame_size(std::string("\0\0\0\x21", 4)); },
       {kEmptyImage}, Outcome::StopsBeforeOutput},
      {"ZeroWidth", [](const Layout& f) { return f.frame_size(std::string("\0\x11\0\0", 4)); },
       {kEmptyImage}, Outcome::StopsBeforeOutput},
      {"ZeroComponents",
       [](const Layout& f) { return f.patched(f.offset_of(0xC0) + 9, std::string(1, '\0')); },
       {kEmptyImage}, Outcome::StopsBeforeOutput},
      {"SidesBeyondTheLibrarysLimit",
       [](const Layout& f) { return f.frame_size("\xFF\xFF\xFF\xFF"); },
       {"Maximum supported image dimension is 65500 pixels\n"}, Outcome::StopsBeforeOutput},
      // Far more pixels than the file could code, at a bit a block: refused at once.
      {"FrameFarLargerThanItsData",
       [](const Layout& f) { return f.frame_size(std::string("\x03\x00\x04\x00", 4)); },
       {"1024x768 image needs at least 2304 bytes, the file has ",
        ": damaged or not a whole JPEG file\n"},
       Outcome::StopsBeforeOutput},
      // Twice the rows the data holds, as a file cut in half: the library fills in the rest.
      {"FrameTwiceItsData",
       [](const Layout& f) { return f.frame_size(std::string("\x00\x22\x00\x21", 4)); },
       {"Corrupt JPEG data: premature end of data segment\n"}, Outcome::Warns, kWidth,
       2 * kHeight},
      {"NotAJpegFile", [](const Layout& f) { return "GIF89a" + f.bytes; },
       {"Not a JPEG file: starts with 0x47 0x49\n"}, Outcome::StopsBeforeOutput},
      {"UnsupportedFrameType",
       [](const Layout& f) { return f.patched(f.offset_of(0xC0) + 1, "\xC8"); },
       {"Unsupported JPEG process: SOF type 0xc8\n"}, Outcome::StopsBeforeOutput},
      {"CommentMarkerCodeDamaged",
       [](const Layout& f) { return f.patched(f.offset_of(0xFE) + 1, "\x01"); },
       {"Corrupt JPEG data: ", " extraneous bytes before marker 0xec\n"}, Outcome::Warns},
      // The listing consumes no data; the library resynchronises on the next marker.
      {"CommentLengthBelowTwo",
       [](const Layout& f) { return f.patched(f.offset_of(0xFE) + 2, std::string("\0\x01", 2)); },
       {"Corrupt JPEG data: ", " extraneous bytes before marker 0xec\n"}, Outcome::Warns},
      // The listing reads on past the end of the file, into the library's stand-in end.
      {"CommentLongerThanTheFile",
       [](const Layout& f) { return f.patched(f.offset_of(0xFE) + 2, "\xFF\xF0"); },
       {kEarlyEnd, kNoImage}, Outcome::StopsBeforeOutput},
      {"App12LongerThanTheFile",
       [](const Layout& f) { return f.patched(f.offset_of(0xEC) + 2, "\xFF\xF0"); },
       {kEarlyEnd, kNoImage}, Outcome::StopsBeforeOutput},
      {"QuantizationTableLengthTooShort",
       [](const Layout& f) { return f.patched(f.offset_of(0xDB) + 2, std::string("\0\x01", 2)); },
       {"Bogus marker length\n"}, Outcome::StopsBeforeOutput},
      {"QuantizationTableSlotBeyondFour",
       [](const Layout& f) { return f.patched(f.offset_of(0xDB) + 4, "\x05"); },
       {"Bogus DQT index 5\n"}, Outcome::StopsBeforeOutput},
      {"HuffmanCountsBeyondTheTable",
       [](const Layout& f) { return f.patched(f.offset_of(0xC4) + 5, "\xFF\xFF"); },
       {"Bogus Huffman table definition\n"}, Outcome::StopsBeforeOutput},
      {"ScanNamesAComponentTheFrameLacks",
       [](const Layout& f) { return f.patched(f.offset_of(0xDA) + 5, "\x09"); },
       {"Invalid component ID 9 in SOS\n"}, Outcome::StopsBeforeOutput},
      {"NoFrameHeader", [](const Layout& f) { return without_segments(f.bytes, 0xC0); },
       {"Invalid JPEG file structure: SOS before SOF\n"}, Outcome::StopsBeforeOutput},
      // Found when decoding starts, after the output was created.
      {"NoQuantizationTables", [](const Layout& f) { return without_segments(f.bytes, 0xDB); },
       {"Quantization table 0x00 was not defined\n"}, Outcome::StopsOnBegunOutput},
      // The library falls back on the standard Huffman tables.
      {"NoHuffmanTables", [](const Layout& f) { return without_segments(f.bytes, 0xC4); }, {},
       Outcome::Succeeds},
  };
  // Returned by reference to the static table, which lives until the program ends.
  return cases;
}

// What the error stream holds besides the announcements and the percent display.
std::string library_messages(const std::string& err) {
  // Two forms go, both opening with a carriage return: an announcement up to its line end, and a
  // run of spaces closed by another carriage return, which blanks a line on the console.
  static const std::regex announcement_or_wipe("\r(Decompressing [^\n]*\n| +\r)");
  // The percent display is taken out first, so that the pattern meets just the announcements and
  // the blanking; what is left came from elsewhere, such as a library warning.
  return std::regex_replace(strip_progress(err), announcement_or_wipe, "");
}

// The test framework finds this by the type's namespace and shows the case's name in its reports,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const HostileJpeg& c, std::ostream* os) { *os << c.name; }

// Adds nothing to the base class; it gives the cases a suite name, and each table row runs as a
// test of its own.
class HostileJpegInput : public ::testing::TestWithParam<HostileJpeg> {};

// A good file follows the hostile one: a fatal error ends the batch before it.
TEST_P(HostileJpegInput, EndsWithItsMessageAndStatusAndLeavesTheInput) {
  const HostileJpeg& c = GetParam();
  // Kept for the whole test, because the file is compared with it after the run.
  const std::string input = c.make(fixture());
  TempDir dir;
  dir.write("in.jpg", input);
  // An undamaged file, so whether next.ppm appears depends on what the first file did to the
  // batch.
  dir.write("next.jpg", fixture().bytes);
  // The names are relative to the folder of the run, which is why the announcement checked below
  // shows bare names.
  RunResult r = run_in(dir, kSpoolex, {"-pnm", "in.jpg", "next.jpg"});
  // The messages are checked before the status, for all outcomes alike.
  expect_messages_in_order(r.err, c.messages);
  // The messages go to the error stream; with file output nothing may reach standard output.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.read("in.jpg"), input);
  // The listing covers both files at once: without next.ppm the batch ended at the first file,
  // with it the batch went on.
  switch (c.outcome) {
    case Outcome::StopsBeforeOutput:
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(dir.list(), sorted({"in.jpg", "next.jpg"}));
      break;
    case Outcome::StopsOnBegunOutput:
      EXPECT_EQ(r.status, 1) << r.err;
      // Status and listing equal those of StopsBeforeOutput, so this line is what tells the two
      // apart: the run got as far as naming in.ppm, and the listing below then shows that the file
      // is gone again.
      EXPECT_NE(r.err.find("\rDecompressing in.jpg  => in.ppm\n"), std::string::npos) << r.err;
      EXPECT_EQ(dir.list(), sorted({"in.jpg", "next.jpg"}));
      break;
    case Outcome::Warns:
    case Outcome::Succeeds: {
      // A warning on the first file still gives status 2 at the end, although the file after it
      // decodes without one.
      EXPECT_EQ(r.status, c.outcome == Outcome::Warns ? 2 : 0) << r.err;
      EXPECT_EQ(dir.list(), sorted({"in.jpg", "in.ppm", "next.jpg", "next.ppm"}));
      // Only the size is compared. The library fills in what damaged data can't supply, so the
      // pixels there are its own choice, while a short file would fail to read as a whole image.
      DecodedImage written = read_pnm(dir.read("in.ppm"));
      EXPECT_EQ(written.width, c.width);
      EXPECT_EQ(written.height, c.height);
      // The case has an empty message list, which the ordered check accepts whatever the stream
      // holds, so silence has to be tested here.
      if (c.outcome == Outcome::Succeeds) {
        EXPECT_EQ(library_messages(r.err), "");
      }
      break;
    }
  }
}

// The suite is filled from the table, so a new row becomes a new test without further code; its
// name becomes part of the test's name.
INSTANTIATE_TEST_SUITE_P(Cases, HostileJpegInput, ::testing::ValuesIn(hostile_jpegs()),
                         hostile::CaseName());

// --- colour-map files ---------------------------------------------------------------

const std::string kMapInvalid = "Color map file is invalid or of unsupported format\n";
// The limit is the number of entries an 8-bit index can address, so 257 colours is the smallest
// count that must fail.
const std::string kTooManyColours = "Cannot quantize to more than 256 colors\n";

// The full content of one map file and the message that must end the error stream.
struct HostileMap {
  const char* name;
  // Data with a zero byte needs an explicit length. For the maximum of 65535 that is 19: a header
  // of 13 bytes and three samples of two bytes.
  std::string bytes;
  std::string message;
};

// Makes a map one row high with count different colours, as binary samples for form '6' and as
// decimal text otherwise. The colours must differ, as a reader that drops duplicates would
// otherwise count fewer.
std::string colours_ppm(char form, int count) {
  std::string file = std::string("P") + form + " " + std::to_string(count) + " 1 255\n";
  for (int i = 0; i < count; ++i) {
    // Red takes the low byte of the index and green the next one, so colours stay distinct up to
    // 65536. Colour 0 is (0, 0, 7) and colour 256 is (0, 1, 7); with red alone the two would be
    // equal and a count of 257 would hold 256 colours.
    int red = i & 0xFF, green = i >> 8, blue = 7;
    if (form == '6') {
      // The casts are required, since a braced list of characters accepts no narrowing from int.
      file += {static_cast<char>(red), static_cast<char>(green), static_cast<char>(blue)};
    } else {
      file += std::to_string(red) + " " + std::to_string(green) + " " + std::to_string(blue) + "\n";
    }
  }
  return file;
}

// The second argument of gif_map is the flag byte of the screen descriptor: 0x80 announces a
// global colour table and the low three bits give its size, so 0x82 means 8 entries of 3 bytes.
// They follow 13 bytes of signature and descriptor, and the cut at 13 + 24 - 2 = 35 bytes leaves
// the last entry incomplete. A cut at 9 bytes ends inside the descriptor.
const std::vector<HostileMap>& hostile_maps() {
  static const std::vector<HostileMap> cases = {
      {"EmptyFile", "", kMapInvalid},
      {"UnknownFirstByte", "BM\x36\0\0\0", kMapInvalid},
      {"GifSignatureOtherThanGif", gif_map({1, 2, 3}, 0x80).replace(1, 1, "X"), kMapInvalid},
      {"GifCutInTheScreenDescriptor", gif_map({1, 2, 3}, 0x80).substr(0, 9), kMapInvalid},
      {"GifWithoutGlobalTable", gif_map({1, 2, 3}, 0x00), kMapInvalid},
      {"GifTableCutShort", gif_map({1, 2, 3, 4, 5, 6}, 0x82).substr(0, 13 + 3 * 8 - 2),
       kMapInvalid},
      {"PpmWidthZero", "P6 0 1 255\n\1\2\3", kMapInvalid},
      {"PpmHeightZero", "P3 1 0 255\n1 2 3\n", kMapInvalid},
      {"PpmMaximumZero", "P3 1 1 0\n0 0 0\n", kMapInvalid},
      {"PpmMaximumOf15", "P3 1 1 15\n1 2 3\n", kMapInvalid},
      {"PpmMaximumOf65535", std::string("P6 1 1 65535\n\0\1\0\2\0\3", 19), kMapInvalid},
      {"PpmUnknownForm", "P5 1 1 255\n\7", kMapInvalid},
      {"PpmCutInTheHeader", "P6 2 2", kMapInvalid},
      {"PpmNonnumericHeader", "P6 x 1 255\n\1\2\3", kMapInvalid},
      {"TextPpmNonnumericSample", "P3 2 1 255\n1 2 3 4 five 6\n", kMapInvalid},
      {"TextPpmCutInTheSamples", "P3 2 1 255\n1 2 3 4", kMapInvalid},
      {"BinaryPpmCutInThePixels", "P6 2 1 255\n\1\2\3\4\5", kMapInvalid},
      {"BinaryPpmOf257Colours", colours_ppm('6', 257), kTooManyColours},
      {"TextPpmOf257Colours", colours_ppm('3', 257), kTooManyColours},
  };
  return cases;
}

void PrintTo(const HostileMap& c, std::ostream* os) { *os << c.name; }

class HostileColourMap : public ::testing::TestWithParam<HostileMap> {};

// The map is read before the writer exists: no output, and the batch ends.
TEST_P(HostileColourMap, EndsTheRunBeforeAnyOutput) {
  const HostileMap& c = GetParam();
  // Both images are undamaged, so the map is the one thing that can end the run.
  const std::string jpeg = fixture().bytes;
  TempDir dir;
  dir.write("in.jpg", jpeg);
  dir.write("next.jpg", jpeg);
  dir.write("colours.map", c.bytes);
  RunResult r = run_in(dir, kSpoolex, {"-map", "colours.map", "-pnm", "in.jpg", "next.jpg"});
  EXPECT_EQ(r.status, 1);
  // The message has to be the last text on the stream, so nothing may be reported after it, such
  // as work on the second image.
  hostile::expect_ends_with(r.err, c.message);
  EXPECT_EQ(r.err.find("press any key"), std::string::npos) << "no pause";
  // Neither in.ppm nor next.ppm may appear: the map serves the whole run, so its failure isn't
  // limited to one image.
  EXPECT_EQ(dir.list(), sorted({"colours.map", "in.jpg", "next.jpg"}));
  EXPECT_EQ(dir.read("colours.map"), c.bytes);
  EXPECT_EQ(dir.read("in.jpg"), jpeg);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileColourMap, ::testing::ValuesIn(hostile_maps()),
                         hostile::CaseName());

// A folder cannot be a colour map, as on the desktop console, where it cannot be opened.
TEST(HostileColourMapName, AFolderIsRefusedAsAMapThatCannotBeOpened) {
  TempDir dir;
  dir.write("in.jpg", fixture().bytes);
  // Asserted, because without the folder the run would test a name that doesn't exist.
  ASSERT_EQ(::mkdir(dir.file("colours").c_str(), 0755), 0);
  RunResult r = run_in(dir, kSpoolex, {"-map", "colours", "-pnm", "in.jpg"});
  EXPECT_EQ(r.status, 1);
  // Compared whole, so a second message or an announcement of the image would fail the test.
  EXPECT_EQ(r.err, kSpoolex + ": can't open colours\n");
  EXPECT_EQ(dir.list(), sorted({"colours", "in.jpg"}));
}

}  // namespace
