// Hostile colour-map files through spoolex, with every fault their reader refuses:
// each ends the run with its message before any output, and no input changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "decompressor_test_support.h"
#include "tests/support/hostile_cases.h"

namespace {

using namespace decompressor_test;
using hostile::sorted;
using Layout = hostile::JpegLayout;

// The JPEG file the maps are given for.
const Layout& fixture() {
  // Built on first use and then shared, so that every case works on the same bytes without
  // encoding the image again.
  static const Layout layout = [] {
    FixtureImage image;
    image.width = 33;
    image.height = 17;
    image.comments = {"a comment the listing reads"};
    // The length is given because the data contains a zero byte, at which a plain string literal
    // would end.
    image.markers = {{JPEG_APP0 + 12, std::string("Ducky\0\x01", 7)}};
    return Layout{make_jpeg(image)};
  }();
  return layout;
}

// Both messages include their line end, so the check on the end of the error output also shows
// that nothing follows them.
const std::string kMapInvalid = "Color map file is invalid or of unsupported format\n";
const std::string kTooManyColours = "Cannot quantize to more than 256 colors\n";

struct HostileMap {
  const char* name;
  std::string bytes;
  std::string message;
};

// Writes count pixels in one row, with the index split over red and green so that all differ:
// pixel 256 is 0, 1, 7. Form '6' stores each sample as a byte, any other form as decimal text.
std::string colours_ppm(char form, int count) {
  std::string file = std::string("P") + form + " " + std::to_string(count) + " 1 255\n";
  for (int i = 0; i < count; ++i) {
    int red = i & 0xFF, green = i >> 8, blue = 7;
    if (form == '6') {
      file += {static_cast<char>(red), static_cast<char>(green), static_cast<char>(blue)};
    } else {
      file += std::to_string(red) + " " + std::to_string(green) + " " + std::to_string(blue) + "\n";
    }
  }
  return file;
}

const std::vector<HostileMap>& hostile_maps() {
  // Texts with zero bytes carry an explicit length: the header of the 65535 case has 13 characters
  // and its six sample bytes make 19. In the cut table, flags of 0x82 promise 8 entries or 24
  // bytes, and the cut leaves 22 of them.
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

// The test library finds this overload through the type's namespace and prints the case name in
// place of the raw file bytes.
void PrintTo(const HostileMap& c, std::ostream* os) { *os << c.name; }

class HostileColourMap : public ::testing::TestWithParam<HostileMap> {};

// The map is read before the writer exists: no output, and the batch ends.
TEST_P(HostileColourMap, EndsTheRunBeforeAnyOutput) {
  const HostileMap& c = GetParam();
  const std::string jpeg = fixture().bytes;
  TempDir dir;
  dir.write("in.jpg", jpeg);
  dir.write("next.jpg", jpeg);
  dir.write("colours.map", c.bytes);
  // The second input is good, so output for it would show that the run went on after the bad map.
  RunResult r = run_in(dir, kSpoolex, {"-map", "colours.map", "-pnm", "in.jpg", "next.jpg"});
  EXPECT_EQ(r.status, 1);
  // Compares the end alone, which leaves room for earlier lines in the error output.
  hostile::expect_ends_with(r.err, c.message);
  EXPECT_EQ(r.err.find("press any key"), std::string::npos) << "no pause";
  // The list must be the three files written above, so even an empty output file would fail the
  // test.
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
  // On Linux, fopen for reading succeeds on a folder and only the reads fail, so a check for a
  // null stream alone would not give the message expected below.
  ASSERT_EQ(::mkdir(dir.file("colours").c_str(), 0755), 0);
  RunResult r = run_in(dir, kSpoolex, {"-map", "colours", "-pnm", "in.jpg"});
  EXPECT_EQ(r.status, 1);
  // The whole error output is compared: this one line, starting with the program's path as it was
  // run.
  EXPECT_EQ(r.err, kSpoolex + ": can't open colours\n");
  EXPECT_EQ(dir.list(), sorted({"colours", "in.jpg"}));
}

}  // namespace
