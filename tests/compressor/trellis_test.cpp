// pressel -trellis through the program: every frame layout it can be asked for
// decodes near the input, with the library and with Pillow; the classic path is
// untouched; profiles and densities still reach the file; the notes and refusals
// of the switches it goes with; and a large image under -maxmemory.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/compressor/png_test_files.h"
#include "tests/compressor/trellis_support.h"
#include "tests/support/hostile_cases.h"

namespace compressor_test {
namespace {

// One run of pressel and the frame it must produce. The name also serves as the file name in the
// Pillow test, so it has to be unique and free of spaces and colons. frame_marker is the second
// byte of the SOF marker: 0xC0 baseline, 0xC1 extended sequential, 0xC2 progressive.
struct LayoutCase {
  const char* name;
  std::vector<std::string> switches;
  int width, height;
  bool gray_input;
  int frame_marker;
  std::vector<std::pair<int, int>> sampling;  // per component: h, v
  // Counted in MCUs; -1 stands for a file that sets no restart interval.
  int restart_interval = -1;
  // Name and content of further files the switches refer to, written next to the input.
  std::vector<std::pair<std::string, std::string>> files = {};
};

const std::vector<std::pair<int, int>> k420 = {{2, 2}, {1, 1}, {1, 1}};
const std::vector<std::pair<int, int>> k444 = {{1, 1}, {1, 1}, {1, 1}};
const std::vector<std::pair<int, int>> kGray = {{1, 1}};
// Each line of a scan script names the components, then the first and last zigzag position, then
// the previous and the current bit shift. Here each component gets a full sequential scan of its
// own.
const std::string kSequentialScans = "0: 0 63 0 0;\n1: 0 63 0 0;\n2: 0 63 0 0;\n";
// Successive approximation in eight scans: DC starts without its lowest bit, and the first
// component's positions 10 to 63 start without their lowest two. A value of 5 there is sent as 1,
// then refined by a 0 bit and a 1 bit to binary 101. The restart and block order of refinement
// scans is thereby covered as well.
const std::string kRefiningScans =
    "0 1 2: 0 0 0 1;\n0: 1 9 0 0;\n0: 10 63 0 2;\n1: 1 63 0 0;\n2: 1 63 0 0;\n"
    "0: 10 63 2 1;\n0: 10 63 1 0;\n0 1 2: 0 0 1 0;\n";

// Writes 64 numbers, eight to a line, rising from 8 to 39. They fit in 8 bits, so the case that
// uses them still expects a baseline frame.
std::string table_file() {
  std::string text;
  for (int n = 0; n < 64; ++n) text += std::to_string(8 + n / 2) + (n % 8 == 7 ? "\n" : " ");
  return text;
}

// The parameterised suite and the Pillow test share this list, so a new case is checked by both.
// Qualities 10 and 4 expect 0xC1 because the library's scaling takes table entries past 255 (99 at
// 500% becomes 495), and a baseline frame holds only 8-bit ones. The odd sizes leave partly filled
// blocks and MCUs at the right and bottom edges.
const std::vector<LayoutCase>& layout_cases() {
  // Restart intervals given in rows are expected in MCUs. At 4:2:0 an MCU is 16 pixels wide, so
  // one row of a 64-pixel image is 4 MCUs and one of 37 pixels is 3. A gray MCU is a single block:
  // 45 pixels make 6, and two rows 12. The form "3b" gives the MCUs directly.
  static const std::vector<LayoutCase> cases = {
      {"Colour420", {}, 64, 48, false, 0xC0, k420},
      {"Colour422", {"-sample", "2x1"}, 64, 48, false, 0xC0, {{2, 1}, {1, 1}, {1, 1}}},
      {"Colour440", {"-sample", "1x2"}, 64, 48, false, 0xC0, {{1, 2}, {1, 1}, {1, 1}}},
      {"Colour444", {"-sample", "1x1"}, 64, 48, false, 0xC0, k444},
      {"Colour411", {"-sample", "4x1"}, 64, 48, false, 0xC0, {{4, 1}, {1, 1}, {1, 1}}},
      {"Gray", {}, 64, 48, true, 0xC0, kGray},
      {"GrayscaleFromColour", {"-grayscale"}, 64, 48, false, 0xC0, kGray},
      {"OddSize", {}, 37, 23, false, 0xC0, k420},
      {"OddSize422", {"-sample", "2x1"}, 29, 19, false, 0xC0, {{2, 1}, {1, 1}, {1, 1}}},
      {"OnePixel", {}, 1, 1, false, 0xC0, k420},
      {"OneRow", {}, 200, 1, false, 0xC0, k420},
      {"OneColumn", {}, 1, 200, true, 0xC0, kGray},
      {"RestartEveryRow", {"-restart", "1"}, 64, 48, false, 0xC0, k420, 4},
      {"RestartEveryThreeMcus", {"-restart", "3b"}, 37, 23, false, 0xC0, k420, 3},
      {"Progressive", {"-progressive"}, 64, 48, false, 0xC2, k420},
      {"ProgressiveOdd422",
       {"-progressive", "-sample", "2x1"},
       37,
       23,
       false,
       0xC2,
       {{2, 1}, {1, 1}, {1, 1}}},
      {"ProgressiveGrayWithRestarts",
       {"-progressive", "-restart", "2"},
       45,
       31,
       true,
       0xC2,
       kGray,
       12},
      {"ProgressiveNotOptimized", {"-progressive", "-nooptimize"}, 64, 48, false, 0xC2, k420},
      {"NotOptimized", {"-nooptimize"}, 64, 48, false, 0xC0, k420},
      {"Smoothed", {"-smooth", "40"}, 64, 48, false, 0xC0, k420},
      {"Quality100", {"-quality", "100"}, 40, 24, false, 0xC0, k420},
      {"Quality10", {"-quality", "10"}, 64, 48, false, 0xC1, k420},
      {"SixteenBitTables", {"-quality", "4"}, 64, 48, false, 0xC1, k420},
      {"TableFile",
       {"-qtables", "q.txt"},
       64,
       48,
       false,
       0xC0,
       k420,
       -1,
       {{"q.txt", table_file()}}},
      {"SequentialScanPerComponent",
       {"-scans", "s.txt"},
       37,
       23,
       false,
       0xC0,
       k420,
       -1,
       {{"s.txt", kSequentialScans}}},
      {"RefiningScans",
       {"-scans", "s.txt", "-restart", "1"},
       37,
       23,
       false,
       0xC2,
       k420,
       3,
       {{"s.txt", kRefiningScans}}},
  };
  return cases;
}

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

std::string input_of(const LayoutCase& c) {
  return c.gray_input ? photo_pgm(c.width, c.height) : photo_ppm(c.width, c.height);
}

// Compresses the case's picture; the file is empty when pressel failed.
std::string compress_case(const LayoutCase& c, const std::vector<std::string>& extra) {
  TempDir dir;
  // Gray pictures go under the same name; the P5 or P6 at the start of the file tells them apart,
  // not the extension.
  dir.write("in.ppm", input_of(c));
  for (const auto& file : c.files) dir.write(file.first, file.second);
  std::vector<std::string> args = c.switches;
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("in.ppm");
  RunResult r = run_in(dir, kPressel, args);
  // An ASSERT would not compile here, since it returns from a void function only. Callers get an
  // empty string instead and have to cope with it.
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? dir.read("in.jpg") : std::string();
}

class TrellisLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TrellisLayouts, WritesTheFrameAskedForAndDecodesNearThePicture) {
  const LayoutCase& c = GetParam();
  std::string jpeg = compress_case(c, {"-trellis"});
  ASSERT_FALSE(jpeg.empty());
  JpegLayout layout = read_layout(jpeg);
  EXPECT_EQ(layout.frame_marker, c.frame_marker);
  EXPECT_EQ(layout.width, c.width);
  EXPECT_EQ(layout.height, c.height);
  // The loop below indexes both lists, so a difference in length must end the test here.
  ASSERT_EQ(layout.components.size(), c.sampling.size());
  for (std::size_t i = 0; i < c.sampling.size(); ++i) {
    EXPECT_EQ(layout.components[i].h, c.sampling[i].first) << i;
    EXPECT_EQ(layout.components[i].v, c.sampling[i].second) << i;
  }
  EXPECT_EQ(layout.restart_interval, c.restart_interval);
  // The scans are the ones the switches ask for, as without -trellis.
  JpegLayout plain = read_layout(compress_case(c, {}));
  ASSERT_EQ(layout.scans.size(), plain.scans.size());
  for (std::size_t s = 0; s < plain.scans.size(); ++s) {
    EXPECT_EQ(layout.scans[s].component_ids, plain.scans[s].component_ids);
    EXPECT_EQ(layout.scans[s].ss, plain.scans[s].ss);
    EXPECT_EQ(layout.scans[s].al, plain.scans[s].al);
  }
  // With equal tables the trellis can differ from rounding only by the values it picks, not by
  // coarser steps, which keeps the error comparison below fair.
  EXPECT_EQ(layout.quant_tables, plain.quant_tables);
  EXPECT_EQ(layout.restart_markers, plain.restart_markers);
  // A block or a component out of place costs tens of levels; the trellis's own
  // trade a fraction of rounding's error.
  const int in_components = c.gray_input ? 1 : 3;
  DecodedImage image = decode_jpeg(jpeg);
  ASSERT_EQ(image.width, c.width);
  ASSERT_EQ(image.height, c.height);
  double rounding = mean_error(decode_jpeg(compress_case(c, {})), c.width, c.height, in_components);
  // If rounding is off by 4 levels on average, the trellis may be off by less than 7. The added 1
  // gives room where rounding's error is close to nothing, as at quality 100: an error of 0.5
  // allows 1.75.
  EXPECT_LT(mean_error(image, c.width, c.height, in_components), 1.5 * rounding + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrellisLayouts, ::testing::ValuesIn(layout_cases()),
                         hostile::CaseName());

TEST(Trellis, PillowDecodesEveryLayout) {
  TempDir dir;
  std::string names;
  for (const LayoutCase& c : layout_cases()) {
    std::string jpeg = compress_case(c, {"-trellis"});
    // If pressel failed, this writes an empty file, which Pillow can't open, so the case still
    // fails the test.
    dir.write(std::string(c.name) + ".jpg", jpeg);
    names += std::string(" ") + c.name + ".jpg:" + std::to_string(c.width) + "x" +
             std::to_string(c.height);
  }
  // Opening reads just the header; load() forces the pixels to be decoded. The first exception or
  // failed assert ends the script with a nonzero status and a traceback naming the trouble, so
  // "decoded" is printed only once every file has passed.
  const std::string script =
      "import sys\nfrom PIL import Image\n"
      "for arg in sys.argv[1:]:\n"
      "    name, size = arg.split(':')\n"
      "    with Image.open(name) as image:\n"
      "        image.load()\n"
      "        assert '%dx%d' % image.size == size, (name, image.size)\n"
      "print('decoded')\n";
  dir.write("check.py", script);
  std::vector<std::string> args = {"check.py"};
  for (const LayoutCase& c : layout_cases())
    args.push_back(std::string(c.name) + ".jpg:" + std::to_string(c.width) + "x" +
                   std::to_string(c.height));
  // One process handles all the files, with names relative to the folder it runs in. The test
  // needs Python and Pillow installed and fails, rather than being skipped, without them.
  RunResult r = run_in(dir, "/usr/bin/python3", args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "decoded\n");
}

TEST(Trellis, SpendsFewerBytesThanRoundingOnAPhoto) {
  for (const std::vector<std::string>& switches :
       {std::vector<std::string>{}, {"-progressive"}, {"-sample", "1x1"}, {"-grayscale"}}) {
    // compress_case reads just the switches, the size, the kind of input and the extra files, so
    // the marker and the sampling can stay empty.
    LayoutCase c{"Photo", switches, 256, 192, false, 0, {}};
    std::string trellis = compress_case(c, {"-trellis"});
    std::string plain = compress_case(c, {});
    // Both runs get the same switches, so the saving has to come from the trellis: against a plain
    // file of 10000 bytes it must stay below 9500.
    EXPECT_LT(trellis.size(), plain.size() * 0.95) << (switches.empty() ? "" : switches[0]);
  }
}

// Without -trellis the file is the library's own compression of the pixels, byte for
// byte, as it was before the switch existed.
TEST(Trellis, TheClassicPathIsTheLibrarysOwn) {
  // The switches of a run, paired with the library settings that must give the same bytes.
  struct Classic {
    std::vector<std::string> switches;
    FixtureImage image;
  };
  FixtureImage colour;
  colour.width = 37;
  colour.height = 23;
  colour.quality = 80;
  colour.pixels.clear();
  for (unsigned v : photo_samples(37, 23, 3))
    colour.pixels.push_back(static_cast<unsigned char>(v));
  FixtureImage progressive = colour;
  progressive.progressive = true;
  FixtureImage restarts = colour;
  restarts.restart_blocks = 2;
  // Equal bytes take equal Huffman tables and markers, not just equal pixels, so each set of
  // switches has to match its image: quality 80 on both sides, and 2b for restart_blocks = 2.
  for (const Classic& classic :
       {Classic{{"-nooptimize", "-quality", "80"}, colour},
        Classic{{"-nooptimize", "-quality", "80", "-progressive"}, progressive},
        Classic{{"-nooptimize", "-quality", "80", "-restart", "2b"}, restarts}}) {
    TempDir dir;
    dir.write("in.ppm", photo_ppm(37, 23));
    std::vector<std::string> args = classic.switches;
    args.push_back("in.ppm");
    RunResult r = run_in(dir, kPressel, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("in.jpg"), make_jpeg(classic.image)) << classic.switches.back();
  }
}

TEST(Trellis, KeepsTheReadersProfileAndDensity) {
  png_test::PngPicture picture;
  picture.samples.clear();
  for (unsigned v : photo_samples(picture.width, picture.height, 3)) picture.samples.push_back(v);
  // Filler rather than a real ICC profile: the test asks only that the bytes arrive unchanged.
  picture.profile = std::string(3000, 'p');
  picture.has_density = true;
  // Pixels per metre, about 96 and 72 dpi. With unequal values, axes swapped in one of the two
  // runs would show in the comparison of the JFIF segments.
  picture.density = spng_phys{3780, 2835, 1};
  TempDir dir;
  dir.write("in.png", png_test::encode_png(picture));
  // The run without the switch supplies the reference for the density, so the test needs no
  // knowledge of how pressel converts it.
  ASSERT_EQ(run_in(dir, kPressel, {"-outfile", "plain.jpg", "in.png"}).status, 0);
  RunResult r = run_in(dir, kPressel, {"-trellis", "-outfile", "trellis.jpg", "in.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string trellis = dir.read("trellis.jpg");
  EXPECT_EQ(icc_profile_of(trellis), picture.profile);
  EXPECT_EQ(header_segments(trellis).at(0), header_segments(dir.read("plain.jpg")).at(0))
      << "the JFIF segment, with its density";
}

const std::string kDctNote = ": -dct is ignored under -trellis, which has a transform of its own\n";

TEST(Trellis, NotesAnIgnoredDctOnceAndStillRefusesArithmetic) {
  TempDir dir;
  dir.write("a.ppm", photo_ppm(16, 16));
  dir.write("b.ppm", photo_ppm(16, 16));
  // "int" is the library's default method: said outright, it is ignored all the same.
  for (const char* method : {"fast", "int"}) {
    // -quiet leaves the note alone on the error stream, and -existing replace lets the second
    // method write over the first one's outputs.
    RunResult noted = run_in(dir, kPressel, {"-quiet", "-existing", "replace", "-dct", method,
                                             "-trellis", "a.ppm", "b.ppm"});
    EXPECT_EQ(noted.status, 0);
    EXPECT_TRUE(ends_with(noted.err, kDctNote)) << method << ": " << noted.err;
    // The first line break must also be the last character, so two input files yield one note. An
    // empty stream would pass here, with npos on both sides; the check before it rules that out.
    EXPECT_EQ(noted.err.find('\n'), noted.err.size() - 1) << "one line for the run";
  }
  // Neither switch alone may bring up the note.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-quiet", "-existing", "replace", "-trellis", "a.ppm"},
        {"-quiet", "-existing", "replace", "-dct", "fast", "a.ppm"}}) {
    RunResult silent = run_in(dir, kPressel, args);
    EXPECT_EQ(silent.status, 0);
    EXPECT_EQ(silent.err, "") << args[3];
  }
  RunResult refused = run_in(dir, kPressel, {"-trellis", "-arithmetic", "a.ppm"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(contains(refused.err, "sorry, arithmetic coding not supported")) << refused.err;
}

// The percent display counts the quantiser's passes (the transform and two
// quantisations) with the library's from the first line on.
TEST(Trellis, ThePassCountHoldsFromTheFirstPass) {
  TempDir dir;
  dir.write("in.ppm", photo_ppm(64, 64));
  // The quantiser's three passes come first in each total. Optimized coding adds two of the
  // library's, one to gather statistics and one to write, which makes 5; without it a single one
  // makes 4. The default colour progression has 10 scans at two passes each, so 3 + 20 = 23.
  for (const auto& run : std::vector<std::pair<std::vector<std::string>, int>>{
           {{}, 5}, {{"-nooptimize"}, 4}, {{"-progressive"}, 23}}) {
    std::vector<std::string> args = run.first;
    args.insert(args.end(), {"-existing", "replace", "-trellis", "in.ppm"});
    RunResult r = run_in(dir, kPressel, args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::regex pass("Pass ([0-9]+)/([0-9]+):");
    int last = 0;
    for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), pass);
         it != std::sregex_iterator(); ++it) {
      // Each message must already show the full total; one that grew when the library took over
      // would fail here.
      EXPECT_EQ(std::stoi((*it)[2]), run.second) << r.err;
      EXPECT_GE(std::stoi((*it)[1]), last);
      last = std::stoi((*it)[1]);
    }
    // The display has to reach its total. This also fails when no message matched, since last is
    // then still 0.
    EXPECT_EQ(last, run.second);
  }
}

// -t stays unknown and -ta short of -targa; from -tr on the switch is -trellis.
TEST(Trellis, AbbreviationsLeaveTargasAsTheyWere) {
  TempDir dir;
  dir.write("in.ppm", photo_ppm(32, 32));
  std::string forms[3];
  int i = 0;
  for (const char* form : {"-tr", "-trel", "-trellis"}) {
    RunResult r = run_in(dir, kPressel, {"-quiet", "-existing", "replace", form, "in.ppm"});
    ASSERT_EQ(r.status, 0) << form << r.err;
    forms[i++] = dir.read("in.jpg");
  }
  EXPECT_EQ(forms[0], forms[2]);
  EXPECT_EQ(forms[1], forms[2]);
  ASSERT_EQ(run_in(dir, kPressel, {"-quiet", "-existing", "replace", "in.ppm"}).status, 0);
  // Without this, equal outputs for the three forms would prove nothing, as a switch that did
  // nothing would give them too.
  EXPECT_NE(dir.read("in.jpg"), forms[2]);
  for (const char* unknown : {"-t", "-ta"}) {
    RunResult r = run_in(dir, kPressel, {unknown, "in.ppm"});
    EXPECT_EQ(r.status, 1) << unknown;
    EXPECT_TRUE(contains(r.err, "UNKNOWN KEYWORD")) << unknown << r.err;
  }
  RunResult targa = run_in(dir, kPressel, {"-tar", "-trellis", "in.ppm"});
  EXPECT_EQ(targa.status, 1) << "a PPM file read as Targa";
}

// Input bytes given directly, so that a header can promise more than the file holds. A status of 0
// means that a decodable file must be written, and the message is then not looked at.
struct HostileCase {
  const char* name;
  std::string bytes;
  int status;
  std::string message;  // the last line on the error stream; empty: written
  std::vector<std::string> switches = {};
};

const std::string kEarlyEnd = "Premature end of input file\n";

// Puts a run of equal mid-level samples behind a header. The byte count is independent of the size
// the header declares, which is how the cut case is made.
std::string with_pixels(const char* header, std::size_t bytes) {
  return std::string(header) + std::string(bytes, '\x80');
}

// Inputs whose sizes reach the quantiser's own allocations and passes: cut pixels end
// the file in the transform pass and leave no output; the largest frame the library
// takes is refused as cut, its coefficients in temporary files; the thinnest frames
// are written.
const std::vector<HostileCase>& hostile_cases() {
  // The 40x30 picture's pixels take 3600 bytes, so a cut at 3590 loses ten bytes and as many more
  // as the header is long, within the last row of 120. At 65500x65500 the 4:2:0 coefficients come
  // to about 12.9 GB, far beyond the 1 MB limit, while only 1000 bytes of pixels follow the
  // header.
  static const std::vector<HostileCase> cases = {
      {"CutInTheFirstRow", photo_ppm(40, 30).substr(0, 20), 1, kEarlyEnd},
      {"CutInTheLastRow", photo_ppm(40, 30).substr(0, 3600 - 10), 1, kEarlyEnd},
      {"LargestFrameCut",
       with_pixels("P6\n65500 65500\n255\n", 1000),
       1,
       kEarlyEnd,
       {"-maxmemory", "1000"}},
      {"WidestRow", with_pixels("P5\n65500 1\n255\n", 65500), 0, ""},
      {"TallestColumn",
       with_pixels("P6\n1 65500\n255\n", 3 * 65500),
       0,
       "",
       {"-progressive", "-restart", "1"}},
  };
  return cases;
}

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class TrellisHostileSizes : public ::testing::TestWithParam<HostileCase> {};

TEST_P(TrellisHostileSizes, EndCleanlyOrWriteADecodableFile) {
  const HostileCase& c = GetParam();
  TempDir dir;
  dir.write("in.ppm", c.bytes);
  std::vector<std::string> args = c.switches;
  args.insert(args.end(), {"-trellis", "in.ppm"});
  RunResult r = run_in(dir, kPressel, args);
  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.status != 0) {
    hostile::expect_ends_with(r.err, c.message);
    // Only the input may remain: a partly written in.jpg would show up in the listing.
    EXPECT_EQ(dir.list(), std::vector<std::string>{"in.ppm"});
    return;
  }
  DecodedImage image = decode_jpeg(dir.read("in.jpg"));
  // Both cases that are written have 65500 pixels, one as a row and one as a column, so this tells
  // a full-size decode from a shortened one.
  EXPECT_GT(image.width * image.height, 65000);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrellisHostileSizes, ::testing::ValuesIn(hostile_cases()),
                         hostile::CaseName());

// A P6 file of the picture, row by row, without the samples' list (the test's own
// memory counts in a child's peak until it runs its program).
void write_large_photo(const TempDir& dir, const std::string& name, int width, int height) {
  std::string file = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y) {
    // Each call makes the same single row, and adding y, wrapped to a byte, makes the rows differ.
    // The picture is therefore not the one photo_ppm gives. A row's list takes 48 KB at a width of
    // 4000, where the whole picture's would take 144 MB.
    for (unsigned v : photo_samples(width, 1, 3)) file += static_cast<char>((v + y) & 0xFF);
  }
  dir.write(name, file);
}

// The sanitizers' shadow memory drowns the peaks; there the test keeps to the file.
#if defined(__SANITIZE_ADDRESS__)
#define TRELLIS_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces the sanitizer by a macro and Clang through __has_feature. The nested #if is needed
// because a preprocessor without __has_feature could not parse the call, even behind a defined()
// in the same condition.
#define TRELLIS_TEST_SANITIZED 1
#endif
#endif

// The coefficients of a 12-megapixel picture (36 MB) are kept in temporary files under
// a 2 MB limit, and the file is the same.
TEST(Trellis, ALargeImageUnderTheMemoryLimitGoesToTemporaryFiles) {
  TempDir dir;
#ifdef TRELLIS_TEST_SANITIZED
  // Small, yet still over the limit: 1000 x 750 x 1.5 samples at 2 bytes each are 2.25 MB of
  // coefficients against 2 MB.
  write_large_photo(dir, "in.ppm", 1000, 750);
#else
  // At 4:2:0 this is 4000 x 3000 x 1.5 samples of 2 bytes, the 36 MB that the peaks below are
  // measured against.
  write_large_photo(dir, "in.ppm", 4000, 3000);
#endif
  RunResult limited =
      run_in(dir, kPressel,
             {"-quiet", "-maxmemory", "2000", "-trellis", "-outfile", "limited.jpg", "in.ppm"});
  ASSERT_EQ(limited.status, 0) << limited.err;
  RunResult free_run =
      run_in(dir, kPressel, {"-quiet", "-trellis", "-outfile", "free.jpg", "in.ppm"});
  ASSERT_EQ(free_run.status, 0) << free_run.err;
  EXPECT_EQ(dir.read("limited.jpg"), dir.read("free.jpg"));
#ifndef TRELLIS_TEST_SANITIZED
  // Shows that the unlimited run did hold the coefficients in memory; otherwise the comparison
  // after it would say little.
  EXPECT_GT(free_run.peak_memory_kb, 36000);
  // The limited run must save at least half of the coefficients' 36 MB, which leaves room for what
  // both runs need anyway.
  EXPECT_LT(limited.peak_memory_kb, free_run.peak_memory_kb - 18000);
#endif
}

}  // namespace
}  // namespace compressor_test
