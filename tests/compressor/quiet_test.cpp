// -quiet in pressel and presselk: nothing on the error stream but the errors, the
// same JPEG bytes, and the inputs before the switch as loud as ever.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/compressor/compressor_test_support.h"

namespace compressor_test {
namespace {

void write_inputs(const TempDir& dir) {
  dir.write("a.ppm", color_ppm());
  dir.write("b.pgm", gray_pgm());
  dir.write("cut.ppm", color_ppm().substr(0, 200));
}

struct QuietCase {
  std::string program;
  std::vector<std::string> args;  // after -quiet, whose spelling comes first
  int status;
  std::string err;
  std::vector<std::string> outputs;
};

TEST(PresselQuiet, OnlyErrorsAreLeftAndTheOutputsAreTheSame) {
  const QuietCase cases[] = {
      {kPressel, {"-quiet", "-q", "60", "a.ppm", "-progressive", "b.pgm"}, 0, "", {"a.jpg", "b.jpg"}},
      {kPressel, {"-QUI", "-outfile", "x.jpg", "a.ppm", "cut.ppm", "b.pgm"}, 1,
       "Premature end of input file\n", {"x.jpg"}},
      {kPresselk, {"-qui", "-grayscale", "a.ppm"}, 0, "", {"a.jpg"}},
  };
  for (const QuietCase& c : cases) {
    TempDir loud_dir, quiet_dir;
    write_inputs(loud_dir);
    write_inputs(quiet_dir);
    RunResult loud = run_pressel(loud_dir, {c.args.begin() + 1, c.args.end()}, "", c.program);
    RunResult quiet = run_pressel(quiet_dir, c.args, "", c.program);
    std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(loud.status, c.status) << what;
    EXPECT_NE(loud.err.find("JPEGing a.ppm"), std::string::npos) << what;
    EXPECT_EQ(quiet.status, c.status) << what;
    EXPECT_EQ(quiet.err, c.err) << what;
    for (const std::string& output : c.outputs) {
      ASSERT_TRUE(quiet_dir.exists(output)) << what << " " << output;
      EXPECT_EQ(quiet_dir.read(output), loud_dir.read(output)) << what << " " << output;
    }
  }
}

TEST(PresselQuiet, HoldsFromWhereItStandsAndStillAsks) {
  TempDir dir;
  write_inputs(dir);
  dir.write("b.jpg", "old");
  RunResult r = run_pressel(dir, {"a.ppm", "-quiet", "-debug", "b.pgm"}, "n");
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
