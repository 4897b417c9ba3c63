// Hostile surroundings of the three transformer builds: a folder and a name that is
// gone as inputs. Each ends with its message and status before any output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/hostile_cases.h"
#include "tests/transformer/transformer_test_support.h"

using namespace transformer_test;

namespace {

using Layout = hostile::JpegLayout;

// Runs each damaged input through three programs in a temporary folder and checks exit status,
// error text, the files left behind and the input's bytes. A case makes its file from one shared
// fixture by cutting or patching it, and expect_outcome turns the case's Outcome into the expected
// status and folder contents. The last two tests leave the table aside and cover inputs that
// cannot be opened, where no output may appear for the input that failed.
struct Build {
  const char* name;
  std::string program;
  std::vector<std::string> args;  // the input is in.jpg
  std::string output;
};

// The first two programs derive the output name from the input, in.jpg giving in_opt.jpg, while
// orvane has to be told it. The order matters, because a later test picks entries 1 and 2 by
// index.
const Build kBuilds[] = {
    {"orvex", PROGRAM_ORVEX, {"in.jpg"}, "in_opt.jpg"},
    {"orvelt", PROGRAM_ORVELT, {"in.jpg"}, "in_opt.jpg"},
    {"orvane", PROGRAM_ORVANE, {"in.jpg", "out.jpg"}, "out.jpg"},
};

// The image is built on the first call and shared from then on, so cases must return changed
// copies. Its comment and APP1 marker exist for the cases that look for 0xFE and 0xE1. The APP1
// data has an explicit length of 10 because it contains NULs.
const Layout& fixture() {
  static const Layout layout = [] {
    FixtureImage image;
    image.width = 33;
    image.height = 17;
    image.comments = {"a comment the default copy mode keeps"};
    image.markers = {{JPEG_APP0 + 1, std::string("Exif\0\0MM\0*", 10)}};
    return Layout{make_jpeg(image)};
  }();
  return layout;
}

// A folder reads as an empty file on POSIX; the builds refuse it as they refuse
// any input they cannot open, before an output exists.
TEST(HostileSurroundings, AFolderAsInputIsRefusedBeforeAnyOutput) {
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    TempDir dir;
    // This must be an ASSERT: without the folder, in.jpg would simply be missing, which gives the
    // same message, and the test would pass without trying a folder.
    ASSERT_EQ(::mkdir(dir.file("in.jpg").c_str(), 0755), 0);
    RunResult r = run_in(dir, build.program, build.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(build.program + ": can't open in.jpg\n"), std::string::npos) << r.err;
    EXPECT_EQ(dir.list(), std::vector<std::string>{"in.jpg"});
  }
}

// A name that matched when the command line was made but is gone when its turn
// comes: orvex has written the inputs before it and stops there.
TEST(HostileSurroundings, AnInputThatIsGoneEndsTheRunWhereItStands) {
  TempDir dir;
  std::string jpeg = fixture().bytes;
  dir.write("a.jpg", jpeg);
  dir.write("c.jpg", jpeg);
  // The missing name stands in the middle, so one run shows both what happened before the failure
  // and that nothing happened after it.
  RunResult r = run_in(dir, PROGRAM_ORVEX, {"a.jpg", "b.jpg", "c.jpg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(std::string(PROGRAM_ORVEX) + ": can't open b.jpg\n   Path or File Not Found\n" +
                       kPause),
            std::string::npos)
      << r.err;
  // a_opt.jpg shows that the first input was finished, and the absence of c_opt.jpg shows that the
  // run did not skip b.jpg and carry on.
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.jpg", "a_opt.jpg", "c.jpg"}));
  EXPECT_EQ(dir.read("a.jpg"), jpeg);
  EXPECT_EQ(dir.read("c.jpg"), jpeg);
  // These two are given a single input, so there is no earlier work to keep and the folder must
  // stay empty.
  for (const Build& build : {kBuilds[1], kBuilds[2]}) {
    SCOPED_TRACE(build.name);
    TempDir empty;
    RunResult gone = run_in(empty, build.program, build.args);
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find(build.program + ": can't open in.jpg\n"), std::string::npos);
    EXPECT_TRUE(empty.list().empty());
  }
}

}  // namespace
