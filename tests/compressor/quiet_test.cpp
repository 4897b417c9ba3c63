// -quiet in pressel and presselk: nothing on the error stream but the errors, the
// same JPEG bytes, and the inputs before the switch as loud as ever.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/compressor/compressor_test_support.h"
#include "tests/support/quiet_runs.h"

namespace compressor_test {
namespace {

void write_inputs(const TempDir& dir) {
  dir.write("a.ppm", color_ppm());
  dir.write("b.pgm", gray_pgm());
  dir.write("cut.ppm", color_ppm().substr(0, 200));
}

TEST(PresselQuiet, OnlyErrorsAreLeftAndTheOutputsAreTheSame) {
  const QuietCase cases[] = {
      {kPressel, {"-quiet", "-q", "60", "a.ppm", "-progressive", "b.pgm"}, 0, "",
       {"a.jpg", "b.jpg"}},
      {kPressel, {"-QUI", "-outfile", "x.jpg", "a.ppm", "cut.ppm", "b.pgm"}, 1,
       kPressel + ": cut.ppm: Premature end of input file\n", {"x.jpg"}},
      {kPresselk, {"-qui", "-grayscale", "a.ppm"}, 0, "", {"a.jpg"}},
  };
  for (const QuietCase& c : cases) expect_quiet_run(c, write_inputs, "JPEGing a.ppm");
}

TEST(PresselQuiet, HoldsFromWhereItStandsAndStillAsks) {
  TempDir dir;
  write_inputs(dir);
  dir.write("b.jpg", "old");
  RunResult r =
      run_in(dir, kPressel, {"a.ppm", "-quiet", "-debug", "b.pgm"}, RunOptions().keys("n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.rfind("a.ppm ...\rJPEGing a.ppm  => a.jpg\n", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("JPEG compressor"), std::string::npos) << "a banner under -quiet";
  EXPECT_NE(r.err.find("16x8 PGM image\n"), std::string::npos) << r.err;  // the trace stays
  EXPECT_EQ(r.err.find("b.pgm ..."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\rOutput File: b.jpg  already exists, overwrite it? [y/n/a/e] \n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dir.read("b.jpg"), "old");
}

}  // namespace
}  // namespace compressor_test
