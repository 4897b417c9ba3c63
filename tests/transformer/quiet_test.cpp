// -quiet in the three transformer builds: the library's warnings and the errors
// alone on the error stream, the same output bytes, and from where it stands on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/quiet_runs.h"
#include "tests/transformer/transformer_test_support.h"

using namespace transformer_test;

namespace {

const std::string kWarning = "Premature end of JPEG file\n";

// The warning under -quiet names its program and file.
std::string named_warning(const std::string& program) { return program + ": cut.jpg: " + kWarning; }

// A small image and one cut short, which the library fills in with a warning, and a
// folder.
void write_inputs(const TempDir& dir) {
  FixtureImage image;
  image.width = 64;
  image.height = 48;
  std::string bytes = make_jpeg(image);
  dir.write("a.jpg", bytes);
  dir.write("b.jpg", make_jpeg(FixtureImage{}));
  dir.write("cut.jpg", bytes.substr(0, bytes.size() * 2 / 3));
  ASSERT_EQ(::mkdir(dir.file("out").c_str(), 0755), 0);
}

TEST(Quiet, OnlyTheWarningIsLeftAndTheOutputsAreTheSame) {
  const QuietCase cases[] = {
      {PROGRAM_ORVEX, {"-quiet", "-rot", "90", "a.jpg", "cut.jpg", "b.jpg"}, 2,
       named_warning(PROGRAM_ORVEX), {"a_r090.jpg", "cut_r090.jpg", "b_r090.jpg"}},
      {PROGRAM_ORVEX, {"-QUI", "-p", "-outfile", "out/", "a.jpg", "cut.jpg"}, 2,
       named_warning(PROGRAM_ORVEX), {"out/a.jpg", "out/cut.jpg"}},
      {PROGRAM_ORVELT, {"-qui", "-flip", "h", "cut.jpg"}, 2, named_warning(PROGRAM_ORVELT),
       {"cut_FHor.jpg"}},
      {PROGRAM_ORVANE, {"-Quiet", "-trim", "-transpose", "cut.jpg", "o.jpg"}, 2,
       named_warning(PROGRAM_ORVANE), {"o.jpg"}},
  };
  for (const QuietCase& c : cases) {
    // orvane announces nothing: its loud run shows the warning alone too.
    expect_quiet_run(c, write_inputs, c.program == PROGRAM_ORVANE ? kWarning : "\rTransforming ");
  }
}

// The walk reads every switch before an input for it: the inputs before -quiet keep
// their lines, and a -debug ahead of it shows the library's trace but no banner.
TEST(Quiet, HoldsFromWhereItStands) {
  TempDir dir;
  write_inputs(dir);
  RunResult r = run_in(dir, PROGRAM_ORVEX, {"b.jpg", "-quiet", "-tail", "_q.jpg", "a.jpg"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(strip_progress(r.err),
            "\rTransforming b.jpg  => b_opt.jpg\n\r             1k -> 1k\n\r                \r");
  EXPECT_TRUE(dir.exists("a_q.jpg"));

  const std::vector<std::string> traced_runs[] = {
      {PROGRAM_ORVEX, "-debug", "-quiet", "-tail", "_t.jpg", "b.jpg"},
      {PROGRAM_ORVELT, "-v", "-qui", "b.jpg"},
      {PROGRAM_ORVANE, "-debug", "-quiet", "b.jpg", "t.jpg"},
  };
  for (const std::vector<std::string>& run : traced_runs) {
    RunResult traced = run_in(dir, run[0], {run.begin() + 1, run.end()});
    EXPECT_EQ(traced.status, 0) << run[0] << "\n" << traced.err;
    EXPECT_EQ(traced.err.find("lossless JPEG transformer"), std::string::npos) << traced.err;
    EXPECT_EQ(traced.err.find("Start of Image"), 0u) << traced.err;
    EXPECT_EQ(traced.err.find("Transforming"), std::string::npos) << traced.err;
  }
}

// The question still needs its answer; only the line announcing the file is gone.
TEST(Quiet, TheOverwriteQuestionIsStillAsked) {
  TempDir dir;
  write_inputs(dir);
  dir.write("a_opt.jpg", "old");
  RunResult r = run_in(dir, PROGRAM_ORVEX, {"-quiet", "a.jpg", "b.jpg"}, RunOptions().keys("n"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "\rOutput File: a_opt.jpg  already exists, overwrite it? [y/n/a/e] \n");
  EXPECT_EQ(dir.read("a_opt.jpg"), "old");
  EXPECT_TRUE(dir.exists("b_opt.jpg"));
}

}  // namespace
