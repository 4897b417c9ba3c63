// -quiet in spoolex: the library's warnings and the messages of skipped inputs alone
// on the error stream, the same images, and the inputs before it as loud as ever.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decompressor_test_support.h"

namespace {

using namespace decompressor_test;

void write_inputs(const TempDir& dir) {
  FixtureImage image;
  image.width = 40;
  image.height = 24;
  std::string bytes = make_jpeg(image);
  dir.write("a.jpg", bytes);
  dir.write("cut.jpg", bytes.substr(0, bytes.size() * 2 / 3));
  FixtureImage noted;
  noted.comments = {"a note"};
  dir.write("b.jpg", make_jpeg(noted));
}

struct QuietCase {
  std::vector<std::string> args;  // after -quiet, whose spelling comes first
  std::string err;
  std::vector<std::string> outputs;
};

TEST(SpoolexQuiet, OnlyWarningsAndSkipsAreLeftAndTheImagesAreTheSame) {
  const QuietCase cases[] = {
      {{"-quiet", "-pnm", "a.jpg", "cut.jpg", "-bmp", "b.jpg"},
       "Premature end of JPEG file\n",
       {"a.ppm", "cut.ppm", "b.bmp"}},
      {{"-QUI", "-gif", "a.jpg", "missing.jpg", "-targa", "-colors", "16", "b.jpg"},
       kSpoolex + ": can't open missing.jpg\n   Path or File Not Found\n",
       {"a.gif", "b.tga"}},
  };
  for (const QuietCase& c : cases) {
    TempDir loud_dir, quiet_dir;
    write_inputs(loud_dir);
    write_inputs(quiet_dir);
    RunResult loud = run_program(kSpoolex, {c.args.begin() + 1, c.args.end()}, in_dir(loud_dir));
    RunResult quiet = run_program(kSpoolex, c.args, in_dir(quiet_dir));
    std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(loud.status, 0) << what;
    EXPECT_NE(loud.err.find("Decompressing a.jpg"), std::string::npos) << what;
    EXPECT_EQ(quiet.status, 0) << what;
    EXPECT_EQ(quiet.err, c.err) << what;
    for (const std::string& output : c.outputs) {
      ASSERT_TRUE(quiet_dir.exists(output)) << what << " " << output;
      EXPECT_EQ(quiet_dir.read(output), loud_dir.read(output)) << what << " " << output;
    }
  }
}

TEST(SpoolexQuiet, HoldsFromWhereItStandsAndStillAsks) {
  TempDir dir;
  write_inputs(dir);
  dir.write("b.bmp", "old");
  RunResult r = run_program(kSpoolex, {"a.jpg", "-quiet", "-verbose", "b.jpg"}, in_dir(dir, "n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.find("\rDecompressing a.jpg  => a.bmp\n"), 0u) << r.err;
  EXPECT_EQ(r.err.find("JPEG decompressor"), std::string::npos) << "a banner under -quiet";
  EXPECT_NE(r.err.find("Comment, length 6:\na note\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Decompressing b.jpg"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\rOutput File: b.bmp  already exists, overwrite it? [y/n/a/e] \n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dir.read("b.bmp"), "old");
}

}  // namespace
