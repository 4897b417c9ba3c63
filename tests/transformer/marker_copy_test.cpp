// Extra markers through orvex per copy mode: order kept, the library's own JFIF
// and Adobe headers never doubled.
#include <gtest/gtest.h>

#include "tests/transformer/transformer_test_support.h"

using namespace transformer_test;

namespace {

const std::string kProgram = PROGRAM_ORVEX;
constexpr int kCom = 0xFE, kApp0 = 0xE0, kApp1 = 0xE1, kApp2 = 0xE2, kApp14 = 0xEE;

const Segment kFirstComment{kCom, "first comment"};
const Segment kJfxx{kApp0, std::string("JFXX\0\x10thumb", 11)};
const Segment kExif{kApp1, std::string("Exif\0\0MM\0*\0\0\0\x08orientation", 25)};
const Segment kShortJfif{kApp0, "JFIF"};  // four bytes: too short to be a JFIF header
const Segment kSecondJfif{kApp0, std::string("JFIF\0\x01\x02\0\0\x01\0\x01\0\0", 14)};
const Segment kAdobe{kApp14, std::string("Adobe\0\x64\0\0\0\0\0", 12)};
const Segment kIcc{kApp2, std::string("ICC_PROFILE\0\x01\x01profile", 21)};
const Segment kLastComment{kCom, "last"};

// A JFIF file (YCbCr): the library's own JFIF APP0 first, then these.
FixtureImage jfif_image() {
  FixtureImage image;
  for (const Segment& s : {kFirstComment, kJfxx, kExif, kShortJfif, kSecondJfif, kAdobe, kIcc,
                           kLastComment})
    image.markers.emplace_back(s.code, s.data);
  return image;
}

// An Adobe file (RGB): the library's own Adobe APP14 first, then these.
const Segment kNotQuiteAdobe{kApp14, std::string("Adobf\0\x64\0\0\0\0\0", 12)};
const Segment kShortAdobe{kApp14, "Adob"};
const Segment kLooseJfif{kApp0, std::string("JFIF\0abc", 8)};  // not a header to the library
FixtureImage adobe_image() {
  FixtureImage image;
  image.jpeg_space = JCS_RGB;
  image.h_samp = image.v_samp = 1;
  for (const Segment& s : {kLooseJfif, kAdobe, kNotQuiteAdobe, kShortAdobe, kFirstComment})
    image.markers.emplace_back(s.code, s.data);
  return image;
}

bool is_jfif_header(const Segment& s) { return s.code == kApp0 && s.data.rfind("JFIF\0", 0, 5) == 0 && s.data.size() >= 14; }
bool is_adobe_header(const Segment& s) { return s.code == kApp14 && s.data.rfind("Adobe", 0) == 0; }

class MarkerCopy : public ::testing::Test {
 protected:
  // The extra markers of the output of orvex with switches on source.
  std::vector<Segment> copied(const std::string& source, std::vector<std::string> switches) {
    dir_.write("in.jpg", source);
    switches.insert(switches.end(), {"-outfile", "out.jpg", "in.jpg"});
    std::remove(dir_.file("out.jpg").c_str());
    RunResult r = run_in(dir_, kProgram, switches);
    EXPECT_EQ(r.status, 0) << r.err;
    output_ = dir_.read("out.jpg");
    return extra_markers(output_);
  }
  TempDir dir_;
  std::string output_;
};

TEST_F(MarkerCopy, EachModeOnAJfifFile) {
  std::string source = make_jpeg(jfif_image());
  struct ModeCase {
    std::vector<std::string> switches;
    std::vector<Segment> after_header;
  };
  const ModeCase cases[] = {
      {{"-copy", "none"}, {}},
      {{}, {kFirstComment, kLastComment}},
      {{"-copy", "comments"}, {kFirstComment, kLastComment}},
      // The source's JFIF headers give way to the library's new one; the short APP0,
      // JFXX, EXIF, ICC and (as no Adobe marker is written here) Adobe stay, in order.
      {{"-copy", "all"}, {kFirstComment, kJfxx, kExif, kShortJfif, kAdobe, kIcc, kLastComment}},
      {{"-copy", "all", "-grayscale"},
       {kFirstComment, kJfxx, kExif, kShortJfif, kAdobe, kIcc, kLastComment}},
  };
  for (const ModeCase& c : cases) {
    std::vector<Segment> extras = copied(source, c.switches);
    std::string what = ::testing::PrintToString(c.switches);
    ASSERT_FALSE(extras.empty()) << what;
    EXPECT_TRUE(is_jfif_header(extras[0])) << what;
    EXPECT_EQ(std::vector<Segment>(extras.begin() + 1, extras.end()), c.after_header) << what;
  }
}

TEST_F(MarkerCopy, AllOnAnAdobeFileDropsOnlyRealAdobeHeaders) {
  std::vector<Segment> extras = copied(make_jpeg(adobe_image()), {"-copy", "all"});
  ASSERT_FALSE(extras.empty());
  EXPECT_TRUE(is_adobe_header(extras[0]));
  EXPECT_EQ(std::vector<Segment>(extras.begin() + 1, extras.end()),
            (std::vector<Segment>{kLooseJfif, kNotQuiteAdobe, kShortAdobe, kFirstComment}));
}

TEST_F(MarkerCopy, MarkersStandBeforeTheTablesAndTheImageIsUntouched) {
  FixtureImage image = jfif_image();
  image.width = 48;
  image.height = 40;
  std::string source = make_jpeg(image);
  copied(source, {"-copy", "all"});
  std::vector<Segment> segments = walk_markers(output_).segments;
  std::size_t last_extra = 0, first_table = segments.size();
  for (std::size_t i = 0; i < segments.size(); ++i) {
    int code = segments[i].code;
    if (code == kCom || (code >= 0xE0 && code <= 0xEF)) last_extra = i;
    if (code == 0xDB && first_table == segments.size()) first_table = i;
  }
  EXPECT_LT(last_extra, first_table);
  EXPECT_TRUE(same_coefficients(engine_test::decode(output_), engine_test::decode(source)));
}

// One chunk of an ICC profile: its number, the number of chunks, and the bytes; a
// first chunk holds the profile header, whose colour space stands at 16..19.
Segment icc_chunk(int number, int chunks, const std::string& bytes) {
  return {kApp2, std::string("ICC_PROFILE\0", 12) + static_cast<char>(number) +
                     static_cast<char>(chunks) + bytes};
}
std::string profile_header(const char* colour_space) {
  std::string header(128, '\x11');
  header.replace(12, 8, std::string("mntr") + colour_space);
  return header;
}

// A colour profile would describe channels a gray output no longer has.
TEST_F(MarkerCopy, GrayOutputLeavesOutAColourProfileOnly) {
  const Segment kRgbFirst = icc_chunk(1, 2, profile_header("RGB "));
  const Segment kRgbSecond = icc_chunk(2, 2, "rest");
  const Segment kGray = icc_chunk(1, 1, profile_header("GRAY"));
  struct ProfileCase {
    const char* name;
    std::vector<Segment> markers;
    std::vector<std::string> switches;
    std::vector<Segment> kept;
  };
  const ProfileCase cases[] = {
      {"RGB, gray output", {kFirstComment, kRgbFirst, kRgbSecond, kLastComment},
       {"-copy", "all", "-grayscale"}, {kFirstComment, kLastComment}},
      {"RGB, second chunk first", {kRgbSecond, kExif, kRgbFirst}, {"-copy", "all", "-grayscale"},
       {kExif}},
      {"RGB, colour output", {kRgbFirst, kRgbSecond}, {"-copy", "all", "-rotate", "90"},
       {kRgbFirst, kRgbSecond}},
      {"GRAY, gray output", {kGray, kLastComment}, {"-copy", "all", "-grayscale"},
       {kGray, kLastComment}},
      {"header cut short, gray output", {kIcc}, {"-copy", "all", "-grayscale"}, {kIcc}},
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureImage image;
    for (const Segment& s : c.markers) image.markers.emplace_back(s.code, s.data);
    std::vector<Segment> extras = copied(make_jpeg(image), c.switches);
    ASSERT_FALSE(extras.empty());
    EXPECT_TRUE(is_jfif_header(extras[0]));
    EXPECT_EQ(std::vector<Segment>(extras.begin() + 1, extras.end()), c.kept);
  }
}

}  // namespace
