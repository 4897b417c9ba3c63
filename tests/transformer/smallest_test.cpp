// -smallest through the programs: the coefficients every transform gives, never a
// file larger than its input, the refusals; and under -autorotate the input's own
// coding, or its very bytes for a photo already upright.
#include <gtest/gtest.h>

#include "tests/transformer/exif_test_support.h"

using namespace exif_test;
using transformer_test::same_coefficients;

namespace {

const std::string kOrvex = PROGRAM_ORVEX;
const std::string kOrvelt = PROGRAM_ORVELT;
const std::string kOrvane = PROGRAM_ORVANE;
constexpr int kSof2 = 0xC2, kSos = 0xDA, kDri = 0xDD, kApp0 = 0xE0;

// A photo-like JPEG fixture with grain.
FixtureImage grainy(int width, int height, int components, int h, int v) {
  FixtureImage image;
  image.width = width;
  image.height = height;
  image.components = components;
  image.h_samp = h;
  image.v_samp = v;
  image.quality = 85;
  image.pixels =
      grainy_pixels(width, height, components, static_cast<unsigned>(width * 7 + height), 96);
  return image;
}

struct FixtureCase {
  const char* name;
  FixtureImage image;
};

std::vector<FixtureCase> fixtures() {
  FixtureImage restarts = grainy(72, 40, 3, 2, 2);
  restarts.restart_blocks = 3;
  FixtureImage progressive = grainy(50, 66, 3, 2, 1);
  progressive.progressive = true;
  return {
      {"gray, odd size", grainy(45, 29, 1, 1, 1)},
      {"4:2:0, odd size", grainy(77, 53, 3, 2, 2)},
      {"4:4:4", grainy(48, 32, 3, 1, 1)},
      {"restart intervals", restarts},
      {"progressive 4:2:2", progressive},
  };
}

// A run leaves its result in the shared output_, which the next run replaces, so a test that
// compares two outputs has to copy the first one out. Files written to dir_ stay there between the
// runs of one test.
class Smallest : public ::testing::Test {
 protected:
  RunResult run(const std::string& program, std::vector<std::string> switches,
                const std::string& input = "in.jpg") {
    // The old output goes first: a run that is refused then leaves output_ empty instead of the
    // last run's bytes, and no question about overwriting comes up. For the same reason input must
    // not be out.jpg.
    std::remove(dir_.file("out.jpg").c_str());
    switches.insert(switches.end(), {"-outfile", "out.jpg", input});
    RunResult r = run_in(dir_, program, switches);
    output_ = dir_.exists("out.jpg") ? dir_.read("out.jpg") : "";
    return r;
  }
  TempDir dir_;
  std::string output_;
};

TEST_F(Smallest, KeepsTheCoefficientsEveryTransformGives) {
  const std::vector<std::vector<std::string>> transforms = {
      {},
      {"-rotate", "90"},
      {"-rotate", "180"},
      {"-rotate", "270", "-trim"},
      {"-flip", "horizontal"},
      {"-flip", "vertical"},
      {"-transpose"},
      {"-transverse"},
      {"-grayscale"},
      {"-crop", "40x24+8+8"},
  };
  for (const FixtureCase& fixture : fixtures()) {
    dir_.write("in.jpg", make_jpeg(fixture.image));
    // Each transform runs twice, without and with -smallest, on five images: 50 pairs. Decoded
    // coefficients are compared rather than bytes, because the coding is what may differ.
    for (const std::vector<std::string>& transform : transforms) {
      std::string what = fixture.name + (" " + ::testing::PrintToString(transform));
      ASSERT_EQ(run(kOrvex, transform).status, 0) << what;
      std::string plain = output_;
      std::vector<std::string> switches = transform;
      switches.push_back("-smallest");
      RunResult r = run(kOrvex, switches);
      ASSERT_EQ(r.status, 0) << what << r.err;
      EXPECT_TRUE(same_coefficients(engine_test::decode(output_), engine_test::decode(plain)))
          << what;
      EXPECT_LE(output_.size(), plain.size()) << what;  // the sequential coding is a candidate
    }
  }
}

TEST_F(Smallest, EveryBuildTakesItAndRefusesItWithOtherCodingSwitches) {
  dir_.write("in.jpg", make_jpeg(grainy(32, 32, 3, 2, 2)));
  // One scan of all three components over all coefficients, so the input needs three components,
  // and the last check of this test expects a single SOS.
  dir_.write("script.txt", "0 1 2: 0 63 0 0;\n");
  for (const std::string* program : {&kOrvex, &kOrvelt, &kOrvane}) {
    RunResult r = run(*program, {"-sm"});
    EXPECT_EQ(r.status, 0) << *program << r.err;
    EXPECT_TRUE(same_coefficients(engine_test::decode(output_), engine_test::decode(dir_.read("in.jpg"))));
  }
  struct Refusal {
    const std::string& program;
    std::vector<std::string> switches;
  };
  // The conflict has to be found whichever switch comes first, and through short forms such as -sm
  // and -noopt.
  const Refusal refusals[] = {
      {kOrvex, {"-smallest", "-progressive"}}, {kOrvex, {"-progressive", "-smallest"}},
      {kOrvex, {"-smallest", "-scans", "script.txt"}}, {kOrvex, {"-nooptimize", "-sm"}},
      {kOrvelt, {"-smallest", "-p"}}, {kOrvelt, {"-noopt", "-smallest"}},
      {kOrvane, {"-smallest", "-scans", "script.txt"}},
  };
  for (const Refusal& refusal : refusals) {
    RunResult r = run(refusal.program, refusal.switches);
    std::string what = refusal.program + " " + ::testing::PrintToString(refusal.switches);
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_NE(r.err.find("-smallest chooses the coding itself: not with -progressive, -scans "
                         "or -nooptimize"),
              std::string::npos)
        << what << r.err;
    EXPECT_TRUE(output_.empty()) << what;
  }
  // -s is still -scans.
  EXPECT_EQ(run(kOrvex, {"-s", "script.txt"}).status, 0);
  EXPECT_EQ(count_segments(output_, kSos), 1);
}

TEST_F(Smallest, RestartIntervalsAsAsked) {
  dir_.write("in.jpg", make_jpeg(grainy(96, 64, 3, 2, 2)));
  ASSERT_EQ(run(kOrvex, {"-smallest", "-restart", "1"}).status, 0);
  // The number of DRI segments is left open, because an interval of one row is a different count
  // in different scans: 6 MCUs across the 96 pixels when interleaved, 12 blocks in a luminance
  // scan.
  EXPECT_GE(count_segments(output_, kDri), 1);
  EXPECT_GT(walk_markers(output_).restart_markers, 0);
  EXPECT_TRUE(same_coefficients(engine_test::decode(output_), engine_test::decode(dir_.read("in.jpg"))));
}

// A file that no coding makes smaller is written as it came, markers and all; one
// byte more than the smallest coding (junk after its end) is not.
TEST_F(Smallest, NeverLargerThanTheInput) {
  FixtureImage tiny = grainy(8, 8, 1, 1, 1);
  tiny.quality = 50;
  tiny.comments = {"kept"};
  // The explicit length of 16 keeps the zero bytes; a plain C string would end after "Exif". The
  // bytes are the Exif mark, a big-endian TIFF header that points to offset 8, and a directory of
  // no entries: 6 + 8 + 2.
  tiny.markers = {{0xE1, std::string("Exif\0\0MM\0*\0\0\0\x08\0\0", 16)}};
  for (const FixtureImage& image : {tiny, grainy(77, 53, 3, 2, 2)}) {
    std::string input = make_jpeg(image);
    dir_.write("in.jpg", input);
    ASSERT_EQ(run(kOrvex, {"-smallest", "-copy", "all"}).status, 0);
    std::string smallest = output_;
    EXPECT_LE(smallest.size(), input.size());
    dir_.write("smallest.jpg", smallest);
    ASSERT_EQ(run(kOrvex, {"-smallest", "-copy", "all"}, "smallest.jpg").status, 0);
    EXPECT_EQ(output_, smallest);
    dir_.write("longer.jpg", smallest + "x");
    ASSERT_EQ(run(kOrvex, {"-smallest", "-copy", "all"}, "longer.jpg").status, 0);
    EXPECT_EQ(output_, smallest);
    // Without its JFIF header and with as many bytes of junk after its end, the file
    // is as long as the smallest coding, which the library always gives one: a size
    // foreseen a byte short would write the coding instead.
    std::string bare = without_segments(smallest, kApp0);
    // The junk makes up for what was removed, 18 bytes for a plain JFIF header, so bare.jpg ties
    // with the smallest coding. At a tie the input is what comes out, junk included.
    bare += std::string(smallest.size() - bare.size(), 'x');
    dir_.write("bare.jpg", bare);
    ASSERT_EQ(run(kOrvex, {"-smallest", "-copy", "all"}, "bare.jpg").status, 0);
    EXPECT_EQ(output_, bare);
    // Markers go as -copy says, whatever that does to the size.
    ASSERT_EQ(run(kOrvex, {"-smallest", "-copy", "none"}, "smallest.jpg").status, 0);
    // Either nothing is left or a single APP0, the JFIF header that the library writes by itself;
    // the comment and the Exif block of the tiny image have to be gone.
    EXPECT_TRUE(extra_markers(output_).empty() ||
                (extra_markers(output_).size() == 1 && extra_markers(output_)[0].code == kApp0));
  }
}

// Arithmetic coding is smaller than any Huffman coding, but -smallest promises a file
// every decoder reads.
TEST_F(Smallest, AnArithmeticCodedInputIsAlwaysCodedAgain) {
  FixtureImage image = grainy(64, 48, 3, 2, 2);
  image.arithmetic = true;
  std::string input = make_jpeg(image);
  dir_.write("in.jpg", input);
  ASSERT_EQ(run(kOrvex, {"-smallest", "-copy", "all"}).status, 0);
  EXPECT_NE(output_, input);
  // The frame markers of sequential and progressive arithmetic coding. Differing from the input is
  // not proof enough, as a file coded arithmetically again could differ too.
  EXPECT_EQ(count_segments(output_, 0xC9) + count_segments(output_, 0xCA), 0);
  EXPECT_TRUE(same_coefficients(engine_test::decode(output_), engine_test::decode(input)));
}

// Under -autorotate an upright photo that no other switch changes is its own output;
// a photo that turns keeps its coding, progressive or not, and its restart interval.
class AutorotateCoding : public Smallest {};

std::string camera_photo(FixtureImage image, std::uint32_t orientation) {
  ExifContents contents = camera_contents(true, orientation, static_cast<std::uint32_t>(image.width),
                                          static_cast<std::uint32_t>(image.height), "");
  // With the thumbnail directory cleared, a turned photo has no thumbnail to carry along. The GPS
  // section stays in order, and gives -nogps something to remove.
  contents.ifd1.clear();
  contents.order = {Section::ExifIfd, Section::GpsIfd};
  return jpeg_with_app1(image, {build_exif(contents).data});
}

TEST_F(AutorotateCoding, AnUprightPhotoIsCopiedUnlessASwitchChangesIt) {
  FixtureImage image = grainy(64, 48, 3, 2, 2);
  const std::string tagged = camera_photo(image, 1), untagged = make_jpeg(image);
  struct CopyCase {
    const std::string* input;
    std::vector<std::string> switches;
    bool copied;
  };
  // The same switch can go both ways: -nogps and -copy none take something out of tagged, which
  // has an Exif block with GPS data, but find nothing in untagged, so that one is copied. A photo
  // with no orientation counts as upright.
  const CopyCase cases[] = {
      {&tagged, {}, true},
      {&untagged, {}, true},
      {&tagged, {"-copy", "all"}, true},
      {&untagged, {"-copy", "none"}, true},  // it holds no marker to leave out
      {&tagged, {"-copy", "none"}, false},
      {&tagged, {"-nogps"}, false},
      {&untagged, {"-nogps"}, true},
      {&tagged, {"-progressive"}, false},
      {&tagged, {"-restart", "1"}, false},
      {&tagged, {"-grayscale"}, false},
      {&tagged, {"-crop", "32x32"}, false},
  };
  for (const CopyCase& c : cases) {
    dir_.write("in.jpg", *c.input);
    std::vector<std::string> switches = {"-autorotate"};
    switches.insert(switches.end(), c.switches.begin(), c.switches.end());
    RunResult r = run(kOrvex, switches);
    std::string what = ::testing::PrintToString(switches);
    ASSERT_EQ(r.status, 0) << what << r.err;
    EXPECT_EQ(output_ == *c.input, c.copied) << what;
  }
}

TEST_F(AutorotateCoding, ATurnedPhotoKeepsItsInputsCoding) {
  FixtureImage sequential = grainy(64, 48, 3, 2, 2);
  sequential.restart_blocks = 2;
  FixtureImage progressive = sequential;
  progressive.progressive = true;
  progressive.restart_blocks = 0;
  FixtureImage gray = grainy(40, 40, 1, 1, 1);
  gray.progressive = true;
  struct CodingCase {
    const char* name;
    FixtureImage image;
    std::vector<std::string> switches;
    bool progressive;
    int restart_interval;
  };
  // With the b the number counts MCUs rather than rows, so 3b gives an interval of 3 in place of
  // the input's 2; -progressive changes the coding but leaves the interval at 2.
  const CodingCase cases[] = {
      {"sequential", sequential, {}, false, 2},
      {"sequential, -restart", sequential, {"-restart", "3b"}, false, 3},
      {"sequential, -progressive", sequential, {"-progressive"}, true, 2},
      {"progressive", progressive, {}, true, 0},
      {"progressive gray", gray, {}, true, 0},
  };
  for (const CodingCase& c : cases) {
    std::string input = camera_photo(c.image, 6);
    dir_.write("in.jpg", input);
    std::vector<std::string> switches = {"-autorotate"};
    switches.insert(switches.end(), c.switches.begin(), c.switches.end());
    RunResult r = run(kOrvex, switches);
    ASSERT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(count_segments(output_, kSof2) == 1, c.progressive) << c.name;
    // A progressive file has several scans even in gray, while the sequential one is a single
    // interleaved scan.
    EXPECT_EQ(count_segments(output_, kSos) > 1, c.progressive) << c.name;
    // Stays 0 when there is no DRI, as the progressive inputs expect; with several, the last one
    // counts. The interval is two bytes, high byte first, and the casts keep a byte above 127 from
    // turning negative: bytes 0 and 3 give 3.
    int interval = 0;
    for (const Segment& s : walk_markers(output_).segments)
      if (s.code == kDri)
        interval = (static_cast<unsigned char>(s.data[0]) << 8) | static_cast<unsigned char>(s.data[1]);
    EXPECT_EQ(interval, c.restart_interval) << c.name;
    // The same blocks as the plain turn gives.
    dir_.write("plain.jpg", input);
    // Orientation 6 asks for the same quarter turn clockwise. The 64 x 48 images are whole
    // 16-pixel MCUs both ways and the 40 x 40 gray one is whole blocks, so -trim has nothing to
    // cut.
    ASSERT_EQ(run(kOrvex, {"-rotate", "90", "-trim"}, "plain.jpg").status, 0);
    std::string plain = output_;
    // Run again because the plain turn replaced output_; in.jpg still holds the same photo.
    ASSERT_EQ(run(kOrvex, switches).status, 0);
    EXPECT_TRUE(same_coefficients(engine_test::decode(output_), engine_test::decode(plain)))
        << c.name;
  }
}

}  // namespace
