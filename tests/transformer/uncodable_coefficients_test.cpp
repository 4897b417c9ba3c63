// A damaged source can hold coefficients no sequential Huffman code holds: orvex
// refuses them with the library's message, with optimized tables as with the
// standard ones of -nooptimize, which the library would write as nonsense. (A
// progressive script's successive approximation holds more bits: it checks its own.)
#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/transformer/engine_harness.h"

namespace engine_test {
namespace {

// An arithmetic-coded file, whose coder takes any coefficient, with one beyond what
// a Huffman table can code.
std::string file_with_coefficient(int position, JCOEF value) {
  CoefficientImage image = random_image(32, 24, JCS_YCbCr, {{2, 2}, {1, 1}, {1, 1}});
  image.components[0].coefficients[static_cast<std::size_t>(kBlockSize + position)] = value;
  return encode(image, /*arithmetic=*/true);
}

TEST(UncodableCoefficients, AreRefusedInEverySequentialCoding) {
  const std::string program = PROGRAM_ORVEX;
  struct Case {
    const char* what;
    int position;
    JCOEF value;
  };
  const Case cases[] = {{"an AC value of 11 bits", 5, 1500},
                        {"an AC value of 15 bits", 63, -20000},
                        {"a DC value of 12 bits", 0, 3000}};
  for (const Case& c : cases) {
    for (const std::vector<std::string>& coding :
         {std::vector<std::string>{"-nooptimize"}, std::vector<std::string>{"-nooptimize", "-restart", "1"},
          std::vector<std::string>{}}) {
      SCOPED_TRACE(std::string(c.what) + " " + testing::PrintToString(coding));
      TempDir dir;
      dir.write("in.jpg", file_with_coefficient(c.position, c.value));
      std::vector<std::string> args = coding;
      args.insert(args.end(), {"-quiet", "-outfile", "o.jpg", "in.jpg"});
      RunResult r = run_in(dir, program, args);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err, program + ": in.jpg: DCT coefficient out of range\n");
      EXPECT_FALSE(dir.exists("o.jpg"));
    }
  }
}

// Every value the coders hold still goes through.
TEST(UncodableCoefficients, TheLargestCodableValuesPass) {
  TempDir dir;
  CoefficientImage image = random_image(32, 24, JCS_YCbCr, {{2, 2}, {1, 1}, {1, 1}});
  image.components[0].coefficients[kBlockSize + 1] = 1023;
  image.components[0].coefficients[kBlockSize + 2] = -1023;
  image.components[0].coefficients[2 * kBlockSize] = 1023;
  image.components[0].coefficients[3 * kBlockSize] = -1024;
  dir.write("in.jpg", encode(image, /*arithmetic=*/true));
  RunResult r = run_in(dir, PROGRAM_ORVEX, {"-nooptimize", "-quiet", "-outfile", "o.jpg", "in.jpg"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(decode(dir.read("o.jpg")).components[0].coefficients,
            decode(dir.read("in.jpg")).components[0].coefficients);
}

}  // namespace
}  // namespace engine_test
