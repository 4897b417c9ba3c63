// Faults of pressel's surroundings: an output device or file system with no room,
// temporary files with no room, an output folder that cannot be written, an input
// that is gone or is a folder, and no standard error stream. Each ends with the
// right message and status, and every input keeps its bytes.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "tests/compressor/compressor_test_support.h"
#include "tests/support/surroundings.h"

namespace compressor_test {
namespace {

using namespace surroundings;

// --- no room for the output ---------------------------------------------------------

TEST(PresselSurroundings, AnOutputDeviceWithNoRoomEndsWithTheWriteError) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::string ppm = color_ppm(64, 48);
  TempDir dir;
  dir.write("a.ppm", ppm);
  dir.write("b.ppm", ppm);
  RunResult r = run_in(dir, kPressel, {"-outfile", "/dev/full", "a.ppm", "b.ppm"}, answering_yes());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(ends_with(r.err, kWriteError)) << r.err;
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.ppm", "b.ppm"}));
  EXPECT_EQ(dir.read("a.ppm"), ppm);
}

TEST(PresselSurroundings, AFullFileSystemEndsWithTheWriteErrorAndLeavesNoOutput) {
  const std::string ppm = color_ppm(256, 256);  // more than the file system's 16 KiB
  TempDir dir;
  ScratchMount full(dir.file("full"), 0);
  if (!full.mounted()) GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
  ASSERT_TRUE(full.fill());
  dir.write("a.ppm", ppm);
  RunResult r = run_in(dir, kPressel, {"-outfile", "full/a.jpg", "a.ppm"}, answering_yes());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(ends_with(r.err, kWriteError)) << r.err;
  EXPECT_EQ(dir.read("a.ppm"), ppm);
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.ppm", "full"}));
  EXPECT_FALSE(dir.exists("full/a.jpg"));
}

TEST(PresselSurroundings, TemporaryFilesOnAFullFileSystemEndTheRun) {
  const std::string ppm = color_ppm(256, 256);
  TempDir dir;
  ScratchMount full(dir.file("full"), 0);
  if (!full.mounted()) GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
  ASSERT_TRUE(full.fill());
  dir.write("a.ppm", ppm);
  // Optimized tables keep the whole image's coefficients: beyond the limit, on disk.
  RunResult r = run_in(dir, kPressel, {"-maxmemory", "1", "a.ppm"},
                       answering_yes().with_env({"TMPDIR=" + dir.file("full")}));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(ends_with(r.err, kTemporaryWriteError)) << r.err;
  EXPECT_EQ(dir.read("a.ppm"), ppm);
}

// --- an output folder that cannot be written ------------------------------------------

TEST(PresselSurroundings, AnUnwritableFolderTargetEndsTheBatchBeforeAnyOutput) {
  const std::string ppm = color_ppm();
  TempDir dir;
  UnwritableFolder ro = make_unwritable_folder(dir);
  if (ro.error == 0) GTEST_SKIP() << "no read-only folder can be had here";
  dir.write("a.ppm", ppm);
  dir.write("b.ppm", ppm);
  RunResult r = run_in(dir, kPressel, {"-outfile", "ro/", "a.ppm", "b.ppm"}, answering_yes());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "a.ppm ...\nCannot access output folder. Err=" + std::to_string(ro.error) +
                       "\nOut= ro/\n   " + ro.error_text + "\n");
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.ppm", "b.ppm", "ro"}));
  EXPECT_EQ(dir.read("a.ppm"), ppm);
}

TEST(PresselSurroundings, AnOutputFileInAnUnwritableFolderIsSkipped) {
  const std::string ppm = color_ppm();
  TempDir dir;
  UnwritableFolder ro = make_unwritable_folder(dir);
  if (ro.error == 0) GTEST_SKIP() << "no read-only folder can be had here";
  dir.write("a.ppm", ppm);
  dir.write("b.ppm", ppm);
  RunResult r = run_in(dir, kPressel, {"-outfile", "ro/a.jpg", "a.ppm", "b.ppm"}, answering_yes());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(kPressel + ": can't create ro/a.jpg\n   " + ro.error_text + "\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.ppm", "b.jpg", "b.ppm", "ro"}));
  EXPECT_EQ(dir.read("a.ppm"), ppm);
}

// --- inputs that are gone or are folders ------------------------------------------------

// A name that matched when the command line was made but is gone when its turn
// comes, and a folder, which the desktop console cannot open: the batch stops there
// with the files before it written.
TEST(PresselSurroundings, AnInputThatIsGoneOrAFolderEndsTheBatchWhereItStands) {
  struct Case {
    const char* what;
    bool folder;
    std::string message;
  };
  const Case cases[] = {
      {"gone", false, kPressel + ": can't open b.ppm\n   Path or File Not Found\n"},
      {"folder", true, kPressel + ": can't open b.ppm\n    \n"},
  };
  const std::string ppm = color_ppm();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("a.ppm", ppm);
    dir.write("c.ppm", ppm);
    if (c.folder) {
      ASSERT_EQ(::mkdir(dir.file("b.ppm").c_str(), 0755), 0);
    }
    RunResult r = run_in(dir, kPressel, {"a.ppm", "b.ppm", "c.ppm"}, answering_yes());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.err, c.message)) << r.err;
    std::vector<std::string> files = {"a.jpg", "a.ppm", "c.ppm"};
    if (c.folder) files.push_back("b.ppm");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(dir.list(), files);
    EXPECT_EQ(dir.read("a.ppm"), ppm);
    EXPECT_EQ(dir.read("c.ppm"), ppm);
  }
}

// --- no standard error ------------------------------------------------------------------

TEST(PresselSurroundings, WithoutStandardErrorTheOutputIsTheSame) {
  const std::string ppm = color_ppm();
  TempDir with;
  with.write("a.ppm", ppm);
  ASSERT_EQ(run_in(with, kPressel, {"a.ppm"}, answering_yes()).status, 0);
  for (const char* closed : kClosedStreams) {
    SCOPED_TRACE(closed);
    TempDir without;
    without.write("a.ppm", ppm);
    RunResult r = run_without(closed, without, kPressel, {"a.ppm"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    // A message written to a standard error whose number a file had taken would be
    // inside that file.
    EXPECT_TRUE(without.read("a.jpg") == with.read("a.jpg")) << "the outputs differ";
    EXPECT_EQ(without.read("a.ppm"), ppm);
  }
}

TEST(PresselSurroundings, WithoutStandardErrorFailuresStillEndWithStatus1) {
  const std::string cut = color_ppm().substr(0, 40);
  for (const char* closed : kClosedStreams) {
    SCOPED_TRACE(closed);
    TempDir dir;
    dir.write("a.ppm", cut);
    EXPECT_EQ(run_without(closed, dir, kPressel, {"a.ppm"}).status, 1);
    EXPECT_EQ(run_without(closed, dir, kPressel, {"-quality", "x", "a.ppm"}).status, 1);
    EXPECT_EQ(run_without(closed, dir, kPressel, {"missing.ppm"}).status, 1);
    EXPECT_EQ(dir.read("a.ppm"), cut);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"a.ppm"});
  }
}

}  // namespace
}  // namespace compressor_test
