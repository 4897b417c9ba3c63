// -quiet in the three transformer builds: the library's warnings and the errors
// alone on the error stream, the same output bytes, and from where it stands on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/transformer/transformer_test_support.h"

using namespace transformer_test;

namespace {

const std::string kWarning = "Premature end of JPEG file\n";

// A small image and one cut short, which the library fills in with a warning.
void write_inputs(const TempDir& dir) {
  FixtureImage image;
  image.width = 64;
  image.height = 48;
  std::string bytes = make_jpeg(image);
  dir.write("a.jpg", bytes);
  dir.write("b.jpg", make_jpeg(FixtureImage{}));
  dir.write("cut.jpg", bytes.substr(0, bytes.size() * 2 / 3));
}

RunResult run_in(const TempDir& dir, const std::string& program,
                 const std::vector<std::string>& args, const std::string& keys = "") {
  RunOptions options;
  options.working_dir = dir.path();
  options.stdin_bytes = keys;
  return run_program(program, args, options);
}

struct QuietCase {
  std::string program;
  std::string quiet;               // the spelling of -quiet put in front
  std::vector<std::string> args;
  std::vector<std::string> outputs;
};

TEST(Quiet, OnlyTheWarningIsLeftAndTheOutputsAreTheSame) {
  const QuietCase cases[] = {
      {PROGRAM_ORVEX, "-quiet", {"-rot", "90", "a.jpg", "cut.jpg", "b.jpg"},
       {"a_r090.jpg", "cut_r090.jpg", "b_r090.jpg"}},
      {PROGRAM_ORVEX, "-QUI", {"-p", "-outfile", "out/", "a.jpg", "cut.jpg"},
       {"out/a.jpg", "out/cut.jpg"}},
      {PROGRAM_ORVELT, "-qui", {"-flip", "h", "cut.jpg"}, {"cut_FHor.jpg"}},
      {PROGRAM_ORVANE, "-Quiet", {"-trim", "-transpose", "cut.jpg", "o.jpg"}, {"o.jpg"}},
  };
  for (const QuietCase& c : cases) {
    TempDir loud_dir, quiet_dir;
    for (const TempDir* dir : {&loud_dir, &quiet_dir}) {
      write_inputs(*dir);
      ASSERT_EQ(::mkdir(dir->file("out").c_str(), 0755), 0);
    }
    std::vector<std::string> quiet_args = c.args;
    quiet_args.insert(quiet_args.begin(), c.quiet);
    RunResult loud = run_in(loud_dir, c.program, c.args);
    RunResult quiet = run_in(quiet_dir, c.program, quiet_args);
    std::string what = ::testing::PrintToString(quiet_args);
    EXPECT_EQ(loud.status, 2) << what << "\n" << loud.err;
    EXPECT_EQ(quiet.status, 2) << what;
    EXPECT_EQ(quiet.err, kWarning) << what;
    EXPECT_EQ(quiet.out, "") << what;
    for (const std::string& output : c.outputs) {
      ASSERT_TRUE(quiet_dir.exists(output)) << what << " " << output;
      EXPECT_EQ(quiet_dir.read(output), loud_dir.read(output)) << what << " " << output;
    }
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
  RunResult r = run_in(dir, PROGRAM_ORVEX, {"-quiet", "a.jpg", "b.jpg"}, "n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "\rOutput File: a_opt.jpg  already exists, overwrite it? [y/n/a/e] \n");
  EXPECT_EQ(dir.read("a_opt.jpg"), "old");
  EXPECT_TRUE(dir.exists("b_opt.jpg"));
}

}  // namespace
