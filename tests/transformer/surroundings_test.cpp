// Faults of the surroundings for orvex, orvelt and orvane: an output device or file
// system with no room, temporary files on a full file system, an output folder
// that cannot be written, and no standard error stream. Each build ends with the
// right message and status and keeps its input.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tests/support/surroundings.h"
#include "tests/transformer/transformer_test_support.h"

using namespace surroundings;
using namespace transformer_test;

namespace {

// How each build is told to write in.jpg to target (a file path), and the stdin
// that answers orvex's question about an existing target.
struct Build {
  // Labels the traces, and singles out orvane where its error text differs.
  const char* name;
  std::string program;
  // Builds the arguments for a given target. A plain function pointer is enough because the
  // lambdas in kBuilds capture nothing.
  std::vector<std::string> (*args)(const std::string& target);
  // Whether the build ends its folder error with the pause line.
  bool pauses;
};

// The order matters: AnUnwritableFolderTargetStopsBeforeAnyOutput takes the first two entries by
// index. orvane has no switch for the target and takes it as the second file name.
const Build kBuilds[] = {
    {"orvex", PROGRAM_ORVEX,
     [](const std::string& t) { return std::vector<std::string>{"-outfile", t, "in.jpg"}; }, true},
    {"orvelt", PROGRAM_ORVELT,
     [](const std::string& t) { return std::vector<std::string>{"-outf", t, "in.jpg"}; }, false},
    {"orvane", PROGRAM_ORVANE,
     [](const std::string& t) { return std::vector<std::string>{"in.jpg", t}; }, false},
};

// The tests compare the input with these bytes after each run to show that it was not touched.
std::string sample_jpeg() {
  FixtureImage image;
  image.width = 64;
  image.height = 48;
  return make_jpeg(image);
}

// orvex asks before writing over an existing target.
const RunOptions kAnswered = answering_yes().without_progress();

// --- no room for the output ----------------------------------------------------

TEST(Surroundings, AnOutputDeviceWithNoRoomEndsWithTheWriteError) {
  // /dev/full can be opened, but each write to it fails for lack of space, so the error comes up
  // while writing and not on opening.
  const std::string jpeg = sample_jpeg();
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    TempDir dir;
    dir.write("in.jpg", jpeg);
    RunResult r = run_in(dir, build.program, build.args("/dev/full"), kAnswered);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(kWriteError), std::string::npos) << r.err;
    // The target lies outside the folder, so the input must be all that is in it.
    EXPECT_EQ(dir.list(), std::vector<std::string>{"in.jpg"});
    EXPECT_EQ(dir.read("in.jpg"), jpeg);
  }
}

TEST(Surroundings, AFullFileSystemEndsWithTheWriteErrorAndLeavesNoOutput) {
  const std::string jpeg = sample_jpeg();
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    TempDir dir;
    // Declared after dir and therefore destroyed before it, while the folder it is mounted in
    // still exists.
    ScratchMount full(dir.file("full"), 0);
    // Mounting usually needs privileges. The skip returns from the whole test, so the remaining
    // builds are not tried either.
    if (!full.mounted()) GTEST_SKIP() << "cannot mount a file system here: " << std::strerror(errno);
    ASSERT_TRUE(full.fill());
    // The input lies beside the mount and not in it, so only the output meets the full file
    // system.
    dir.write("in.jpg", jpeg);
    RunResult r = run_in(dir, build.program, build.args("full/out.jpg"), kAnswered);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(kWriteError), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("in.jpg"), jpeg);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"full", "in.jpg"}));
    // The partial output has to be gone from inside the mount as well.
    EXPECT_FALSE(dir.exists("full/out.jpg"));
  }
}

// Here out.jpg goes to the ordinary folder, which has room; only the temporary files are sent to
// the full file system. The message must therefore be the one for temporary files and not the one
// for the output.
TEST(Surroundings, TemporaryFilesOnAFullFileSystemEndTheRun) {
  const std::string jpeg = sample_jpeg();
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    TempDir dir;
    ScratchMount full(dir.file("full"), 0);
    if (!full.mounted()) GTEST_SKIP() << "cannot mount a file system here: " << std::strerror(errno);
    ASSERT_TRUE(full.fill());
    dir.write("in.jpg", jpeg);
    std::vector<std::string> args = build.args("out.jpg");
    // One kbyte is too little for the image's data, which pushes the library to temporary files.
    // The switch goes in front because switches must stand before the file names.
    args.insert(args.begin(), {"-maxmemory", "1"});
    // kAnswered is const and shared, so the environment is added to a copy.
    RunResult r = run_in(dir, build.program, args,
                         RunOptions(kAnswered).with_env({"TMPDIR=" + dir.file("full")}));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(kTemporaryWriteError), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("in.jpg"), jpeg);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"full", "in.jpg"}));
  }
}

// --- an output folder that cannot be written --------------------------------------

TEST(Surroundings, AnUnwritableFolderTargetStopsBeforeAnyOutput) {
  const std::string jpeg = sample_jpeg();
  // Only the two builds that take the target by switch are run here. The braces copy the entries,
  // and the copies live until the loop ends.
  for (const Build& build : {kBuilds[0], kBuilds[1]}) {
    SCOPED_TRACE(build.name);
    TempDir dir;
    UnwritableFolder ro = make_unwritable_folder(dir);
    // An error of 0 means that no folder refusing writes could be made, which leaves nothing to
    // test.
    if (ro.error == 0) GTEST_SKIP() << "no read-only folder can be had here";
    dir.write("in.jpg", jpeg);
    RunResult r = run_in(dir, build.program, build.args("ro/"), kAnswered);
    EXPECT_EQ(r.status, 1);
    // The whole stream is compared, so the folder must be refused before any file is announced.
    // The number and text of the error come from the helper, since they depend on how the folder
    // was made unwritable.
    EXPECT_EQ(r.err, "\nCannot access output folder. Err=" + std::to_string(ro.error) +
                         "\nOut= ro/\n   " + ro.error_text + "\n" +
                         (build.pauses ? kPause : std::string()));
    EXPECT_EQ(dir.read("in.jpg"), jpeg);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.jpg", "ro"}));
  }
}

TEST(Surroundings, AnOutputFileInAnUnwritableFolderCannotBeOpened) {
  const std::string jpeg = sample_jpeg();
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    TempDir dir;
    UnwritableFolder ro = make_unwritable_folder(dir);
    if (ro.error == 0) GTEST_SKIP() << "no read-only folder can be had here";
    dir.write("in.jpg", jpeg);
    RunResult r = run_in(dir, build.program, build.args("ro/out.jpg"), kAnswered);
    EXPECT_EQ(r.status, 1);
    // Searched for and not compared whole, because a build may announce the file before it tries
    // to open it.
    std::string refusal = build.program + ": can't open ro/out.jpg\n";
    EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
    if (build.name != std::string("orvane")) {  // the one build without the error text
      EXPECT_NE(r.err.find(refusal + "   " + ro.error_text + "\n"), std::string::npos) << r.err;
    }
    EXPECT_EQ(dir.read("in.jpg"), jpeg);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.jpg", "ro"}));
  }
}

// --- no standard error --------------------------------------------------------------

TEST(Surroundings, WithoutStandardErrorTheOutputIsTheSameAndNothingLeaks) {
  const std::string jpeg = sample_jpeg();
  for (const Build& build : kBuilds) {
    TempDir with;
    with.write("in.jpg", jpeg);
    // The reference output, made with a working error stream. Without it the comparisons below
    // would mean nothing, hence the assertion.
    ASSERT_EQ(run_in(with, build.program, build.args("out.jpg"), kAnswered).status, 0);
    for (const char* closed : kClosedStreams) {
      SCOPED_TRACE(std::string(build.name) + " " + closed);
      // A fresh folder for each run: out.jpg does not exist yet, so no question about overwriting
      // comes up on a stream that is closed.
      TempDir without;
      without.write("in.jpg", jpeg);
      RunResult r = run_without(closed, without, build.program, build.args("out.jpg"));
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, "");
      // A message written to a standard error whose number the output file had
      // taken would be inside the output.
      EXPECT_TRUE(without.read("out.jpg") == with.read("out.jpg")) << "the outputs differ";
      EXPECT_EQ(without.read("in.jpg"), jpeg);
    }
  }
}

TEST(Surroundings, WithoutStandardErrorFailuresStillEndWithStatus1) {
  // Two bytes hold just the start-of-image marker, so the file begins like a JPEG and fails when
  // the library looks for more.
  const std::string cut = sample_jpeg().substr(0, 2);
  for (const Build& build : kBuilds) {
    for (const char* closed : kClosedStreams) {
      SCOPED_TRACE(std::string(build.name) + " " + closed);
      TempDir dir;
      dir.write("in.jpg", cut);
      EXPECT_EQ(run_without(closed, dir, build.program, build.args("out.jpg")).status, 1);
      // A second kind of failure, in the switches and not in the data. Two file names are given so
      // that orvane, too, has its input and output and can fail only on the angle.
      RunResult usage =
          run_without(closed, dir, build.program, {"-rotate", "45", "in.jpg", "x.jpg"});
      EXPECT_EQ(usage.status, 1);
      // Checked after both runs, so neither out.jpg nor x.jpg may remain.
      EXPECT_EQ(dir.list(), std::vector<std::string>{"in.jpg"});
      EXPECT_EQ(dir.read("in.jpg"), cut);
    }
  }
}

}  // namespace
