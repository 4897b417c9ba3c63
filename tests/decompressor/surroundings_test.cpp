// Faults of spoolex's surroundings: an output device or file system with no room,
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

#include "decompressor_test_support.h"
#include "tests/support/surroundings.h"

namespace {

using namespace decompressor_test;
using namespace surroundings;

std::string sample_jpeg(int width = 64, int height = 48) {
  FixtureImage image;
  image.width = width;
  image.height = height;
  return make_jpeg(image);
}

// The BMP writer keeps the image until its finish, the PPM writer writes each row.
const std::vector<std::string> kFormats[] = {{"-bmp"}, {"-pnm"}};

// --- no room for the output ---------------------------------------------------------

TEST(SpoolexSurroundings, AnOutputDeviceWithNoRoomEndsTheBatchWithTheWriteError) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::string jpeg = sample_jpeg();
  for (const std::vector<std::string>& format : kFormats) {
    SCOPED_TRACE(format[0]);
    TempDir dir;
    dir.write("a.jpg", jpeg);
    dir.write("b.jpg", jpeg);
    std::vector<std::string> args = format;
    args.insert(args.end(), {"-outfile", "/dev/full", "a.jpg", "b.jpg"});
    RunResult r = run_in(dir, kSpoolex, args, answering_yes());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.err, kWriteError)) << r.err;
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    EXPECT_EQ(dir.read("a.jpg"), jpeg);
  }
}

TEST(SpoolexSurroundings, AFullFileSystemEndsWithTheWriteErrorAndLeavesNoOutput) {
  const std::string jpeg = sample_jpeg(128, 128);  // more than the file system's 16 KiB
  for (const std::vector<std::string>& format : kFormats) {
    SCOPED_TRACE(format[0]);
    TempDir dir;
    ScratchMount full(dir.file("full"), 0);
    if (!full.mounted()) GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
    ASSERT_TRUE(full.fill());
    dir.write("a.jpg", jpeg);
    std::vector<std::string> args = format;
    args.insert(args.end(), {"-outfile", "full/a.out", "a.jpg"});
    RunResult r = run_in(dir, kSpoolex, args, answering_yes());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.err, kWriteError)) << r.err;
    EXPECT_EQ(dir.read("a.jpg"), jpeg);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.jpg", "full"}));
    EXPECT_FALSE(dir.exists("full/a.out"));
  }
}

TEST(SpoolexSurroundings, TemporaryFilesOnAFullFileSystemEndTheRun) {
  const std::string jpeg = sample_jpeg(256, 256);
  TempDir dir;
  ScratchMount full(dir.file("full"), 0);
  if (!full.mounted()) GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
  ASSERT_TRUE(full.fill());
  dir.write("a.jpg", jpeg);
  // The BMP writer keeps the whole image: beyond the limit, on disk.
  RunResult r = run_in(dir, kSpoolex, {"-maxmemory", "1", "a.jpg"},
                       answering_yes().with_env({"TMPDIR=" + dir.file("full")}));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(ends_with(r.err, kTemporaryWriteError)) << r.err;
  EXPECT_EQ(dir.read("a.jpg"), jpeg);
}

// --- an output folder that cannot be written ------------------------------------------

// The folder is tested again for every file; each is skipped and the run reaches its
// end, with status 2 for the inputs it did not write.
TEST(SpoolexSurroundings, AnUnwritableFolderTargetSkipsEachFile) {
  const std::string jpeg = sample_jpeg();
  TempDir dir;
  UnwritableFolder ro = make_unwritable_folder(dir);
  if (ro.error == 0) GTEST_SKIP() << "no read-only folder can be had here";
  dir.write("a.jpg", jpeg);
  dir.write("b.jpg", jpeg);
  RunResult r = run_in(dir, kSpoolex, {"-outfile", "ro/", "a.jpg", "b.jpg"}, answering_yes());
  EXPECT_EQ(r.status, 2);
  const std::string refusal = "\rCannot access output folder. Err=" + std::to_string(ro.error) +
                              "\nOut= ro/\n   " + ro.error_text + "\n";
  const std::string wipe = "\r                \r";  // the percent display's end
  EXPECT_EQ(r.err, refusal + wipe + refusal + wipe);
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.jpg", "b.jpg", "ro"}));
  EXPECT_EQ(dir.read("a.jpg"), jpeg);
}

TEST(SpoolexSurroundings, AnOutputFileInAnUnwritableFolderIsSkipped) {
  const std::string jpeg = sample_jpeg();
  TempDir dir;
  UnwritableFolder ro = make_unwritable_folder(dir);
  if (ro.error == 0) GTEST_SKIP() << "no read-only folder can be had here";
  dir.write("a.jpg", jpeg);
  dir.write("b.jpg", jpeg);
  RunResult r = run_in(dir, kSpoolex, {"-outfile", "ro/a.bmp", "a.jpg", "b.jpg"}, answering_yes());
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, kSpoolex + ": can't create ro/a.bmp\n\r")) << r.err;
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.jpg", "b.bmp", "b.jpg", "ro"}));
  EXPECT_EQ(dir.read("a.jpg"), jpeg);
}

// --- inputs that are gone or are folders ------------------------------------------------

// A name that matched when the command line was made but is gone when its turn
// comes, and a folder, which the desktop console cannot open: each is skipped like
// any input that cannot be opened, and the batch goes on.
TEST(SpoolexSurroundings, AnInputThatIsGoneOrAFolderIsSkipped) {
  struct Case {
    const char* what;
    bool folder;
    std::string message;
  };
  const Case cases[] = {
      {"gone", false, kSpoolex + ": can't open b.jpg\n   Path or File Not Found\n"},
      {"folder", true, kSpoolex + ": can't open b.jpg\n    \n"},
  };
  const std::string jpeg = sample_jpeg();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("a.jpg", jpeg);
    dir.write("c.jpg", jpeg);
    if (c.folder) {
      ASSERT_EQ(::mkdir(dir.file("b.jpg").c_str(), 0755), 0);
    }
    RunResult r = run_in(dir, kSpoolex, {"a.jpg", "b.jpg", "c.jpg"}, answering_yes());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    std::vector<std::string> files = {"a.bmp", "a.jpg", "c.bmp", "c.jpg"};
    if (c.folder) files.push_back("b.jpg");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(dir.list(), files);
    EXPECT_EQ(dir.read("a.jpg"), jpeg);
    EXPECT_EQ(dir.read("c.jpg"), jpeg);
  }
}

// --- no standard error ------------------------------------------------------------------

TEST(SpoolexSurroundings, WithoutStandardErrorTheOutputIsTheSame) {
  const std::string jpeg = sample_jpeg();
  for (const std::vector<std::string>& format : kFormats) {
    std::vector<std::string> args = format;
    args.push_back("a.jpg");
    const std::string output = format[0] == "-bmp" ? "a.bmp" : "a.ppm";
    TempDir with;
    with.write("a.jpg", jpeg);
    ASSERT_EQ(run_in(with, kSpoolex, args, answering_yes()).status, 0);
    for (const char* closed : kClosedStreams) {
      SCOPED_TRACE(format[0] + " " + closed);
      TempDir without;
      without.write("a.jpg", jpeg);
      RunResult r = run_without(closed, without, kSpoolex, args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, "");
      // A message written to a standard error whose number a file had taken would
      // be inside that file.
      EXPECT_TRUE(without.read(output) == with.read(output)) << "the outputs differ";
      EXPECT_EQ(without.read("a.jpg"), jpeg);
    }
  }
}

TEST(SpoolexSurroundings, WithoutStandardErrorFailuresStillEndWithStatus1) {
  const std::string cut = sample_jpeg().substr(0, 2);
  for (const char* closed : kClosedStreams) {
    SCOPED_TRACE(closed);
    TempDir dir;
    dir.write("a.jpg", cut);
    EXPECT_EQ(run_without(closed, dir, kSpoolex, {"a.jpg"}).status, 1);
    EXPECT_EQ(run_without(closed, dir, kSpoolex, {"-scale", "x", "a.jpg"}).status, 1);
    EXPECT_EQ(run_without(closed, dir, kSpoolex, {"-map", "missing.map", "a.jpg"}).status, 1);
    EXPECT_EQ(dir.read("a.jpg"), cut);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.jpg"}));
  }
}

}  // namespace
