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

#include "tests/transformer/transformer_test_support.h"

using namespace transformer_test;

namespace {

const std::string kWriteError = "Output file write error --- out of disk space?\n";

// How each build is told to write in.jpg to target (a file path), and the stdin
// that answers orvex's question about an existing target.
struct Build {
  const char* name;
  std::string program;
  std::vector<std::string> (*args)(const std::string& target);
  bool pauses;
};

const Build kBuilds[] = {
    {"orvex", PROGRAM_ORVEX,
     [](const std::string& t) { return std::vector<std::string>{"-outfile", t, "in.jpg"}; }, true},
    {"orvelt", PROGRAM_ORVELT,
     [](const std::string& t) { return std::vector<std::string>{"-outf", t, "in.jpg"}; }, false},
    {"orvane", PROGRAM_ORVANE,
     [](const std::string& t) { return std::vector<std::string>{"in.jpg", t}; }, false},
};

std::string sample_jpeg() {
  FixtureImage image;
  image.width = 64;
  image.height = 48;
  return make_jpeg(image);
}

RunResult run_in(const TempDir& dir, const Build& build, const std::vector<std::string>& args,
                 const std::vector<std::string>& env = {}) {
  RunOptions options;
  options.working_dir = dir.path();
  options.stdin_bytes = "y";  // orvex asks before writing over an existing target
  options.env = env;
  RunResult r = run_program(build.program, args, options);
  r.err = strip_progress(r.err);
  return r;
}

// A small tmpfs of the test's own over folder, or nothing where this process may
// not mount (not root, or no mount privilege in a container).
class ScratchMount {
 public:
  ScratchMount(const std::string& folder, unsigned long flags)
      : folder_(folder), mounted_(::mkdir(folder.c_str(), 0755) == 0 &&
                                  ::mount("tmpfs", folder.c_str(), "tmpfs", flags,
                                          "size=16k") == 0) {}
  ~ScratchMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

  // Writes a file until the file system refuses more.
  void fill() const {
    std::FILE* file = std::fopen((folder_ + "/fill").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
    }
    std::fclose(file);
  }

 private:
  std::string folder_;
  bool mounted_;
};

// --- no room for the output ----------------------------------------------------

TEST(Surroundings, AnOutputDeviceWithNoRoomEndsWithTheWriteError) {
  const std::string jpeg = sample_jpeg();
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    TempDir dir;
    dir.write("in.jpg", jpeg);
    RunResult r = run_in(dir, build, build.args("/dev/full"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(kWriteError), std::string::npos) << r.err;
    EXPECT_EQ(dir.list(), std::vector<std::string>{"in.jpg"});
    EXPECT_EQ(dir.read("in.jpg"), jpeg);
  }
}

TEST(Surroundings, AFullFileSystemEndsWithTheWriteErrorAndLeavesThePartialOutput) {
  const std::string jpeg = sample_jpeg();
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    TempDir dir;
    ScratchMount full(dir.file("full"), 0);
    if (!full.mounted()) GTEST_SKIP() << "cannot mount a file system here: " << std::strerror(errno);
    full.fill();
    dir.write("in.jpg", jpeg);
    RunResult r = run_in(dir, build, build.args("full/out.jpg"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(kWriteError), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("in.jpg"), jpeg);
    EXPECT_TRUE(dir.exists("full/out.jpg"));  // as far as it was written
  }
}

TEST(Surroundings, TemporaryFilesOnAFullFileSystemEndTheRun) {
  const std::string jpeg = sample_jpeg();
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    TempDir dir;
    ScratchMount full(dir.file("full"), 0);
    if (!full.mounted()) GTEST_SKIP() << "cannot mount a file system here: " << std::strerror(errno);
    full.fill();
    dir.write("in.jpg", jpeg);
    std::vector<std::string> args = build.args("out.jpg");
    args.insert(args.begin(), {"-maxmemory", "1"});
    RunResult r = run_in(dir, build, args, {"TMPDIR=" + dir.file("full")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Write failed on temporary file --- out of disk space?\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(dir.read("in.jpg"), jpeg);
    EXPECT_EQ(dir.read("out.jpg"), "");
  }
}

// --- an output folder that cannot be written --------------------------------------

// A folder no file can be made in: read-only by its mode for other users, by a
// read-only mount for root (whom modes do not stop). Empty when neither can be had.
struct UnwritableFolder {
  std::unique_ptr<ScratchMount> mount;
  int error = 0;
  std::string error_text;
};

UnwritableFolder make_unwritable_folder(const TempDir& dir) {
  UnwritableFolder folder;
  if (::geteuid() != 0) {
    ::mkdir(dir.file("ro").c_str(), 0555);
    folder.error = EACCES;
    folder.error_text = "File currently LOCKED by another task";
    return folder;
  }
  folder.mount = std::make_unique<ScratchMount>(dir.file("ro"), MS_RDONLY);
  if (folder.mount->mounted()) {
    folder.error = EROFS;
    folder.error_text = " ";
  }
  return folder;
}

TEST(Surroundings, AnUnwritableFolderTargetStopsBeforeAnyOutput) {
  const std::string jpeg = sample_jpeg();
  for (const Build& build : {kBuilds[0], kBuilds[1]}) {
    SCOPED_TRACE(build.name);
    TempDir dir;
    UnwritableFolder ro = make_unwritable_folder(dir);
    if (ro.error == 0) GTEST_SKIP() << "no read-only folder can be had here";
    dir.write("in.jpg", jpeg);
    RunResult r = run_in(dir, build, build.args("ro/"));
    EXPECT_EQ(r.status, 1);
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
    RunResult r = run_in(dir, build, build.args("ro/out.jpg"));
    EXPECT_EQ(r.status, 1);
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

// The shell redirections that take the standard streams away: standard error
// alone, and standard input with it, so that the first two files a build opens
// would get their numbers if it let them.
constexpr const char* kClosedStreams[] = {"2>&-", "0<&- 2>&-"};

// Runs build with the streams closed: a shell closes them and becomes the program.
RunResult run_without(const char* closed, const TempDir& dir, const Build& build,
                      std::vector<std::string> args) {
  args.insert(args.begin(), {"-c", std::string("exec ") + closed + "; exec \"$0\" \"$@\"",
                             build.program});
  RunOptions options;
  options.working_dir = dir.path();
  return run_program("/bin/sh", args, options);
}

TEST(Surroundings, WithoutStandardErrorTheOutputIsTheSameAndNothingLeaks) {
  const std::string jpeg = sample_jpeg();
  for (const Build& build : kBuilds) {
    TempDir with;
    with.write("in.jpg", jpeg);
    ASSERT_EQ(run_in(with, build, build.args("out.jpg")).status, 0);
    for (const char* closed : kClosedStreams) {
      SCOPED_TRACE(std::string(build.name) + " " + closed);
      TempDir without;
      without.write("in.jpg", jpeg);
      RunResult r = run_without(closed, without, build, build.args("out.jpg"));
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
  const std::string cut = sample_jpeg().substr(0, 2);
  for (const Build& build : kBuilds) {
    for (const char* closed : kClosedStreams) {
      SCOPED_TRACE(std::string(build.name) + " " + closed);
      TempDir dir;
      dir.write("in.jpg", cut);
      EXPECT_EQ(run_without(closed, dir, build, build.args("out.jpg")).status, 1);
      EXPECT_EQ(dir.read("out.jpg"), "");
      RunResult usage = run_without(closed, dir, build, {"-rotate", "45", "in.jpg", "x.jpg"});
      EXPECT_EQ(usage.status, 1);
      EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.jpg", "out.jpg"}));
      EXPECT_EQ(dir.read("in.jpg"), cut);
    }
  }
}

}  // namespace
