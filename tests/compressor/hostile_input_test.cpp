// Hostile PPM/PGM inputs through pressel: files cut short in every section, zero and
// huge sizes, sizes whose products pass 32 bits, maximum values of 0 and above
// 65535, and first bytes of no known format. Each ends the batch with its message
// and status 1 and leaves no output (not even one begun before a cut in the pixels
// was met), and no input changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/compressor/compressor_test_support.h"
#include "tests/support/hostile_cases.h"

namespace compressor_test {
namespace {

const std::string kNotPnm = "Not a PPM/PGM file";
const std::string kNonnumeric = "Nonnumeric data in PPM file";
const std::string kEarlyEnd = "Premature end of input file";
const std::string kTooBig = "Maximum supported image dimension is 65500 pixels";
const std::string kUnknownFormat = "Unrecognized input file format --- perhaps you need -targa";

enum class Output {
  None,       // refused in the header, before the output is named
  Abandoned,  // refused in the pixels: the output begun is removed, not left partial
};

struct HostileCase {
  const char* name;
  std::string bytes;
  std::string message;  // the last line on the error stream
  Output output;
  std::vector<std::string> switches = {};
};

// A raw colour file, a raw gray file with two-byte samples and a text colour file,
// 4x3 each, cut at each section of their layout.
const std::string kRaw = color_ppm(4, 3);
const std::string kWide = make_pnm('5', 4, 3, 65535, pattern_samples(4, 3, 1, 65535));
const std::string kText = make_pnm('3', 4, 3, 255, pattern_samples(4, 3, 3, 255));
const std::size_t kRawHeader = std::string("P6\n4 3\n255\n").size();
const std::size_t kWideHeader = std::string("P5\n4 3\n65535\n").size();
const std::size_t kTextHeader = kRawHeader;

std::string cut(const std::string& file, std::size_t size) { return file.substr(0, size); }

const std::vector<HostileCase>& hostile_cases() {
  static const std::vector<HostileCase> cases = {
      {"Empty", "", "Empty input file", Output::None},
      {"SignatureLetterOnly", cut(kRaw, 1), kNotPnm, Output::None},
      {"CutAfterTheForm", cut(kRaw, 2), kEarlyEnd, Output::None},
      {"CutBeforeTheWidth", cut(kRaw, 3), kEarlyEnd, Output::None},
      {"CutAfterTheWidth", cut(kRaw, 4), kEarlyEnd, Output::None},
      {"CutInTheHeight", cut(kRaw, 6), kEarlyEnd, Output::None},
      {"CutBeforeTheMaximum", cut(kRaw, 7), kEarlyEnd, Output::None},
      // A maximum cut to "25" still ends the header; the pixels are then missing.
      {"CutInTheMaximum", cut(kRaw, 9), kEarlyEnd, Output::Abandoned},
      {"CutAfterTheMaximum", cut(kRaw, kRawHeader - 1), kEarlyEnd, Output::Abandoned},
      {"CutBeforeThePixels", cut(kRaw, kRawHeader), kEarlyEnd, Output::Abandoned},
      {"CutInTheFirstRow", cut(kRaw, kRawHeader + 5), kEarlyEnd, Output::Abandoned},
      {"CutInTheLastRow", cut(kRaw, kRaw.size() - 1), kEarlyEnd, Output::Abandoned},
      {"WideCutInTheMaximum", cut(kWide, kWideHeader - 3), kEarlyEnd, Output::Abandoned},
      {"WideCutInASample", cut(kWide, kWide.size() - 1), kEarlyEnd, Output::Abandoned},
      {"TextCutBeforeThePixels", cut(kText, kTextHeader), kEarlyEnd, Output::Abandoned},
      {"TextCutInTheFirstRow", cut(kText, kTextHeader + 7), kEarlyEnd, Output::Abandoned},
      {"TextCutBeforeTheLastSample", cut(kText, kText.rfind(' ', kText.size() - 2)), kEarlyEnd,
       Output::Abandoned},
      {"TextLetterAmongTheSamples", "P3\n2 1\n255\n1 2 3 4 x 6\n", kNonnumeric, Output::Abandoned},
      {"LetterInTheHeader", "P6\n4 x\n255\n", kNonnumeric, Output::None},
      {"NegativeWidth", "P6\n-4 3\n255\n", kNonnumeric, Output::None},
      {"ZeroWidth", "P6\n0 3\n255\n", kNotPnm, Output::None},
      {"ZeroHeight", "P5\n4 0\n255\n", kNotPnm, Output::None},
      {"WidthBeyondTheLibrarysLimit", "P6\n65501 1\n255\n", kTooBig, Output::None},
      {"HeightBeyondTheLibrarysLimit", "P5\n1 65501\n255\n", kTooBig, Output::None},
      // 2^32 + 1 must not wrap around to a width of 1.
      {"WidthBeyond32Bits", "P6\n4294967297 1\n255\n" + std::string(3, 'x'), kTooBig,
       Output::None},
      {"HeightOf99999999999999999999", "P5\n1 99999999999999999999\n255\n", kTooBig,
       Output::None},
      // 65500 x 65500 x 3 samples of two bytes: far beyond 32 bits, and no pixels. The
      // memory limit puts the image's coefficients in a temporary file, not in memory.
      {"ImageBytesBeyond32Bits", "P6\n65500 65500\n65535\n", kEarlyEnd, Output::Abandoned,
       {"-maxmemory", "1000"}},
      {"TextImageSamplesBeyond32Bits", "P3\n65500 65500\n255\n1 2 3\n", kEarlyEnd,
       Output::Abandoned, {"-maxmemory", "1000"}},
      {"MaximumOfZero", "P6\n4 3\n0\n", kNotPnm, Output::None},
      {"MaximumOf65536", "P5\n4 3\n65536\n" + std::string(24, '\0'), kNotPnm, Output::None},
      {"MaximumBeyond32Bits", "P2\n1 1\n4294967296\n0\n", kNotPnm, Output::None},
      {"BitmapForm", "P4\n8 1\n\xFF", kNotPnm, Output::None},
      {"UnknownForm", "P7\n4 3\n255\n", kNotPnm, Output::None},
      {"UnknownFirstByte", "Q6\n4 3\n255\n" + std::string(36, 'x'), kUnknownFormat, Output::None},
      {"JpegFile", "\xFF\xD8\xFF\xE0", kUnknownFormat, Output::None},
      {"GifFile", "GIF89a\x01\x00\x01\x00", "GIF unsupported - CompuServe restriction. Sorry.",
       Output::None},
  };
  return cases;
}

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostilePnmInput : public ::testing::TestWithParam<HostileCase> {};

// A good file follows the hostile one: the batch ends before it.
TEST_P(HostilePnmInput, EndsTheBatchWithItsMessageAndLeavesTheInput) {
  const HostileCase& c = GetParam();
  TempDir dir;
  dir.write("in.img", c.bytes);
  dir.write("next.ppm", color_ppm());
  std::vector<std::string> args = c.switches;
  args.insert(args.end(), {"in.img", "next.ppm"});
  RunResult r = run_in(dir, kPressel, args);
  EXPECT_EQ(r.status, 1);
  hostile::expect_ends_with(r.err, c.message + "\n");
  EXPECT_EQ(r.err.find(kPause), std::string::npos) << "no pause";
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.read("in.img"), c.bytes);
  bool begun = r.err.find("\rJPEGing in.img  => in.jpg\n") != std::string::npos;
  EXPECT_EQ(begun, c.output == Output::Abandoned) << r.err;
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.img", "next.ppm"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostilePnmInput, ::testing::ValuesIn(hostile_cases()),
                         hostile::CaseName());

}  // namespace
}  // namespace compressor_test
