// Hostile files cannot exhaust memory, time or disk: a frame of 65500x65500 pixels
// in a few hundred bytes, turned or decoded; 20,000 empty scans in 200 KB; many
// scans through a pipe, where the file's size is not known. Each is refused in well
// under a second within 64 MB, before any output exists; each case shows every
// entry left with its bytes, the message and the status. An honest file cut to a
// tenth still decodes with the library's warning.
#include <spng.h>

#include <cstdlib>
#include <functional>

#include "tests/safety/safety_support.h"
#include "tests/support/hostile_jpegs.h"

namespace safety {
namespace {

// What the machine may spend on a hostile file. The sanitizers' own shadow memory
// and slower code are not the programs'.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kMostSeconds = 3.0;
constexpr long kMostMemoryKb = 256 * 1024;
#else
constexpr double kMostSeconds = 1.0;
constexpr long kMostMemoryKb = 64 * 1024;
#endif

// The smallest gray and colour files, claiming the library's largest frame.
const std::string& gray_frame_bomb() {
  static const std::string bytes = [] {
    FixtureImage image;
    image.width = 8;
    image.height = 8;
    image.components = 1;
    image.jpeg_space = JCS_GRAYSCALE;
    image.h_samp = image.v_samp = 1;
    return with_frame_size(make_jpeg(image), 65500, 65500);
  }();
  return bytes;
}
const std::string& colour_frame_bomb() {
  static const std::string bytes = [] {
    FixtureImage image;
    image.width = 16;
    image.height = 16;
    return with_frame_size(make_jpeg(image), 65500, 65500);
  }();
  return bytes;
}
// Arithmetic coding can code a block in less than a bit: no size check holds it.
const std::string& arithmetic_frame_bomb() {
  static const std::string bytes = [] {
    FixtureImage image;
    image.width = 16;
    image.height = 16;
    image.arithmetic = true;
    return with_frame_size(make_jpeg(image), 65500, 65500);
  }();
  return bytes;
}

// A flat 1-bit PNG of 65500x8000 pixels in some 70 KB: an honest flat image
// compresses as well, so only its size can tell.
const std::string& flat_png_bomb() {
  static const std::string bytes = [] {
    constexpr std::uint32_t kWidth = 65500, kHeight = 8000;
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{kWidth, kHeight, 1, SPNG_COLOR_TYPE_GRAYSCALE, 0, 0, 0};
    spng_set_ihdr(ctx, &header);
    spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    std::vector<unsigned char> row((kWidth + 7) / 8, 0);
    for (std::uint32_t y = 0; y < kHeight; ++y) spng_encode_row(ctx, row.data(), row.size());
    std::size_t size = 0;
    int error = 0;
    void* png = spng_get_png_buffer(ctx, &size, &error);
    std::string file(static_cast<char*>(png), size);
    std::free(png);
    spng_ctx_free(ctx);
    return file;
  }();
  return bytes;
}

const std::string& scan_bomb() {
  static const std::string bytes = hostile::scan_bomb();
  return bytes;
}
const std::string& small_frame_of_many_scans() {
  static const std::string bytes = hostile::progressive_with_scans(16, 16, 5000);
  return bytes;
}

std::string frame_refusal(const std::string& bomb, const std::string& least) {
  return "65500x65500 image needs at least " + least + " bytes, the file has " +
         std::to_string(bomb.size()) + ": damaged or not a whole JPEG file\n";
}
const std::string kTooManyScans = "Too many scans: more than 1000 in this file\n";

std::string pixel_refusal(const std::string& size) {
  return size + " image has more than the 500000000 pixels allowed (-maxpixels)\n";
}

struct BombCase {
  const char* name;
  std::string program;
  std::vector<std::string> args;  // the file is in.jpg, or standard input
  const std::string& (*bomb)();
  bool through_a_pipe;
  std::function<std::string()> message;  // the last line of standard error
};

void PrintTo(const BombCase& c, std::ostream* os) { *os << c.name; }

const std::vector<BombCase>& bomb_cases() {
  // A gray block costs a bit: 8188 x 8188 blocks need 8,380,418 bytes; a colour frame
  // of 2x2 sampling needs half as many again.
  auto gray = [] { return frame_refusal(gray_frame_bomb(), "8380418"); };
  auto colour = [] { return frame_refusal(colour_frame_bomb(), "12570627"); };
  auto scans = [] { return kTooManyScans; };
  auto huge = [] { return pixel_refusal("65500x65500"); };
  static const std::vector<BombCase> cases = {
      {"OrvexTurningAHugeFrame", kOrvex, {"-rotate", "90", "in.jpg"}, gray_frame_bomb, false, gray},
      {"OrveltTurningAHugeFrame",
       kOrvelt,
       {"-rotate", "90", "in.jpg"},
       colour_frame_bomb,
       false,
       colour},
      {"OrvaneTurningAHugeFrame",
       kOrvane,
       {"-rotate", "90", "in.jpg", "out.jpg"},
       gray_frame_bomb,
       false,
       gray},
      {"SpoolexDecodingAHugeFrameToPnm",
       kSpoolex,
       {"-pnm", "in.jpg"},
       colour_frame_bomb,
       false,
       colour},
      {"OrvexOverTwentyThousandEmptyScans",
       kOrvex,
       {"-rotate", "90", "in.jpg"},
       scan_bomb,
       false,
       scans},
      {"OrvaneOverTwentyThousandEmptyScans",
       kOrvane,
       {"in.jpg", "out.jpg"},
       scan_bomb,
       false,
       scans},
      {"SpoolexOverTwentyThousandEmptyScans",
       kSpoolex,
       {"-pnm", "in.jpg"},
       scan_bomb,
       false,
       scans},
      // Through a pipe neither the size nor the scans are known before reading: the
      // scans are counted as the library meets them.
      {"OrvexOverManyScansThroughAPipe",
       kOrvex,
       {"-outfile", "out.jpg", "/dev/stdin"},
       small_frame_of_many_scans,
       true,
       scans},
      {"SpoolexOverManyScansThroughAPipe",
       kSpoolex,
       {"-outfile", "out.ppm", "-pnm", "/dev/stdin"},
       small_frame_of_many_scans,
       true,
       scans},
      // Where the file's data cannot bound its size, the frame's pixels are limited.
      {"OrvexTurningAHugeArithmeticFrame",
       kOrvex,
       {"-rotate", "90", "in.jpg"},
       arithmetic_frame_bomb,
       false,
       huge},
      {"OrvexUprightingAHugeArithmeticFrame",
       kOrvex,
       {"-autorotate", "in.jpg"},
       arithmetic_frame_bomb,
       false,
       huge},
      {"SpoolexDecodingAHugeArithmeticFrame",
       kSpoolex,
       {"-pnm", "in.jpg"},
       arithmetic_frame_bomb,
       false,
       huge},
      {"OrvexTurningAHugeFrameThroughAPipe",
       kOrvex,
       {"-rotate", "90", "-outfile", "o.jpg", "/dev/stdin"},
       colour_frame_bomb,
       true,
       huge},
      {"OrvaneTurningAHugeFrameThroughAPipe",
       kOrvane,
       {"-rotate", "90", "/dev/stdin", "o.jpg"},
       gray_frame_bomb,
       true,
       huge},
      {"SpoolexDecodingAHugeFrameThroughAPipe",
       kSpoolex,
       {"-pnm", "-outfile", "o.ppm", "/dev/stdin"},
       colour_frame_bomb,
       true,
       huge},
      {"PresselCompressingAHugeFlatPng",
       kPressel,
       {"-outfile", "o.jpg", "in.jpg"},
       flat_png_bomb,
       false,
       [] { return pixel_refusal("65500x8000"); }},
      {"PresselCompressingAHugeFlatPngThroughAPipe",
       kPressel,
       {"-outfile", "o.jpg", "/dev/stdin"},
       flat_png_bomb,
       true,
       [] { return pixel_refusal("65500x8000"); }},
  };
  return cases;
}

class Bombs : public ::testing::TestWithParam<BombCase> {};

TEST_P(Bombs, AreRefusedAtOnceWithinLittleMemory) {
  const BombCase& c = GetParam();
  TempDir dir;
  RunOptions options;
  options.working_dir = dir.path();
  options.timeout_seconds = 20;
  if (c.through_a_pipe) {
    options.stdin_bytes = c.bomb();
  } else {
    dir.write("in.jpg", c.bomb());
  }
  RunResult r = run_program(c.program, c.args, options);
  EXPECT_EQ(r.status, 1) << r.err;
  hostile::expect_ends_with(r.err, c.message());
  EXPECT_LT(r.seconds, kMostSeconds);
  EXPECT_LT(r.peak_memory_kb, kMostMemoryKb);
  std::vector<Entry> left;
  if (!c.through_a_pipe) left.push_back(file("in.jpg", c.bomb()));
  EXPECT_EQ(folder_state(dir), left);
}

INSTANTIATE_TEST_SUITE_P(Cases, Bombs, ::testing::ValuesIn(bomb_cases()), hostile::CaseName());

// A photo of the library's standard progression has 10 scans; a file of 5,001 is
// honest too when the user says there is no limit.
TEST(ScanLimit, TheSwitchMovesOrLiftsTheLimit) {
  FixtureImage image;
  image.width = 48;
  image.height = 32;
  image.progressive = true;
  const std::string progressive = make_jpeg(image);
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> switches;
    const std::string& input;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"ten scans under a limit of ten", kOrvex, {"-scanlimit", "10"}, progressive, 0, ""},
      {"ten scans under a limit of five",
       kOrvex,
       {"-scanl", "5"},
       progressive,
       1,
       "Too many scans: more than 5 in this file\n"},
      {"orvelt",
       kOrvelt,
       {"-scanlimit", "9"},
       progressive,
       1,
       "Too many scans: more than 9 in this file\n"},
      {"spoolex",
       kSpoolex,
       {"-SCAN", "9"},
       progressive,
       1,
       "Too many scans: more than 9 in this file\n"},
      {"no limit", kSpoolex, {"-scanlimit", "0"}, small_frame_of_many_scans(), 0, ""},
      {"the default", kSpoolex, {}, small_frame_of_many_scans(), 1, kTooManyScans},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("in.jpg", c.input);
    std::vector<std::string> args = c.switches;
    args.insert(args.end(), {"-outfile", "out.x", "in.jpg"});
    if (c.program == kOrvelt) args[args.size() - 3] = "-outf";
    RunResult r = run_in(dir, c.program, args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.jpg", "out.x"}));
    } else {
      hostile::expect_ends_with(r.err, c.message);
      EXPECT_EQ(folder_state(dir), std::vector<Entry>{file("in.jpg", c.input)});
    }
  }
}

// -maxpixels moves the limit or lifts it, in every program; a Huffman-coded regular
// file has its size check and no pixel limit.
TEST(PixelLimit, TheSwitchMovesOrLiftsTheLimit) {
  FixtureImage image;
  image.width = 64;
  image.height = 48;
  image.arithmetic = true;
  const std::string arithmetic = make_jpeg(image);
  image.arithmetic = false;
  const std::string huffman = make_jpeg(image);
  const std::string refusal = "64x48 image has more than the 3000 pixels allowed (-maxpixels)\n";
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    const std::string& input;
    bool through_a_pipe;
    int status;
  };
  const Case cases[] = {
      {"orvex, arithmetic", kOrvex, {"-maxpixels", "3000", "-outfile", "o.jpg", "in.jpg"},
       arithmetic, false, 1},
      {"orvex, no limit", kOrvex, {"-maxp", "0", "-outfile", "o.jpg", "in.jpg"}, arithmetic,
       false, 0},
      {"orvex, Huffman", kOrvex, {"-maxpixels", "3000", "-outfile", "o.jpg", "in.jpg"}, huffman,
       false, 0},
      {"orvelt, a pipe", kOrvelt, {"-MAXP", "3000", "-outf", "o.jpg", "/dev/stdin"}, huffman,
       true, 1},
      {"orvane, a pipe", kOrvane, {"-maxpixels", "3000", "/dev/stdin", "o.jpg"}, huffman, true, 1},
      {"spoolex, a pipe", kSpoolex, {"-maxpixels", "3000", "-outfile", "o.bmp", "/dev/stdin"},
       huffman, true, 1},
      {"spoolex, millions", kSpoolex, {"-maxpixels", "1m", "-outfile", "o.bmp", "/dev/stdin"},
       huffman, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunOptions options;
    options.working_dir = dir.path();
    if (c.through_a_pipe)
      options.stdin_bytes = c.input;
    else
      dir.write("in.jpg", c.input);
    RunResult r = run_program(c.program, c.args, options);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 1) hostile::expect_ends_with(r.err, refusal);
    EXPECT_EQ(dir.exists("o.jpg") || dir.exists("o.bmp"), c.status == 0);
  }
}

// A 48-megapixel photo through a pipe is far below the default limit.
TEST(PixelLimit, AFortyEightMegapixelPhotoThroughAPipeStillConverts) {
  FixtureImage image;
  image.width = 8000;
  image.height = 6000;
  image.components = 1;
  image.jpeg_space = JCS_GRAYSCALE;
  image.h_samp = image.v_samp = 1;
  image.quality = 50;
  TempDir dir;
  RunOptions options;
  options.working_dir = dir.path();
  options.stdin_bytes = make_jpeg(image);
  RunResult r = run_program(kOrvex, {"-quiet", "-rotate", "90", "-outfile", "o.jpg", "/dev/stdin"},
                            options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.exists("o.jpg"));
}

// A truncated photo keeps far more than a bit a block: the size check lets it through
// and the library fills in what is missing.
TEST(Truncation, AnHonestFileCutToATenthStillDecodesWithAWarning) {
  FixtureImage image;
  image.width = 512;
  image.height = 384;
  const std::string whole = make_jpeg(image);
  const std::string tenth = whole.substr(0, whole.size() / 10);
  TempDir dir;
  dir.write("in.jpg", tenth);
  RunResult r = run_in(dir, kSpoolex, {"-pnm", "in.jpg"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(contains(r.err, "Premature end of JPEG file\n")) << r.err;
  EXPECT_EQ(folder_state(dir), sorted({file("in.jpg", tenth),
                                       file("in.ppm", lone_output(kSpoolex, {"-pnm", "in.jpg"},
                                                                  "in.jpg", tenth, "in.ppm"))}));
  EXPECT_EQ(dir.read("in.ppm").size(), std::string("P6\n512 384\n255\n").size() + 512 * 384 * 3);
}

}  // namespace
}  // namespace safety
