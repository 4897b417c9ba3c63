/*
 * Exercises an output that is written to a temporary file beside its final name and renamed over
 * that name by commit. The tests list the folder afterwards: a successful commit must leave the
 * new file alone under the name, and an abandoned or failed output must leave the earlier contents
 * and no temporary file. Ways out that skip destructors, such as signals and exit, run in forked
 * children while the parent inspects what is left. The global shared_run.sync_outputs selects the
 * forced-to-disk path and is switched back after use.
 */
#include "frontend/pending_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "codec/jpeg.h"
#include "platform/platform.h"
#include "frontend/run_end.h"
#include "frontend/run_state.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_mount.h"

namespace {

const std::string kOld = "the user's earlier file\n";
const std::string kNew = "a whole new output\n";

// True means that stdio took the bytes, not that they reached the file: a short text stays in the
// buffer until a flush or the commit.
bool write_all(PendingOutput& output, const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), output.stream()) == bytes.size();
}

// lstat does not follow a link, so a link left at the name shows up as a link instead of passing
// for its target. A missing path gives 0.
mode_t mode_of(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

std::string link_target(const std::string& path) {
  char buffer[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
  return length < 0 ? "" : std::string(buffer, static_cast<std::size_t>(length));
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives no fixed order, so the names are sorted to make comparisons stable.
  std::sort(names.begin(), names.end());
  return names;
}

// The form is a dot, the name, a dot, a tail and ".part". For "out.jpg" the head ".out.jpg." has 9
// characters, so an entry needs at least 15, which rules out an empty tail.
bool is_pending_name_of(const std::string& entry, const std::string& name) {
  std::string head = "." + name + ".";
  return entry.compare(0, head.size(), head) == 0 && entry.size() > head.size() + 5 &&
         entry.compare(entry.size() - 5, 5, ".part") == 0;
}

// Puts the process's umask back at the end of the scope, also when a failed ASSERT returns early
// from the test.
class Umask {
 public:
  explicit Umask(mode_t mask) : before_(::umask(mask)) {}
  ~Umask() { ::umask(before_); }

 private:
  mode_t before_;
};

// What is at the output name before the run.
enum class Before { Nothing, File0666, LinkToFile, DanglingLink };

struct ReplaceCase {
  const char* name;
  Before before;
  mode_t expected_mode;  // of the regular file left at the name, under umask 022
};

// Under umask 022 a new file gets 0644, so a replaced file that still has 0666 shows that its mode
// was carried over to the new one.
TEST(PendingOutput, CommitLeavesTheWholeFileUnderTheName) {
  const ReplaceCase cases[] = {
      {"a new name gets a new file's mode", Before::Nothing, 0644},
      {"a replaced file keeps its mode", Before::File0666, 0666},
      {"a link is replaced, not its target", Before::LinkToFile, 0644},
      {"a dangling link is replaced", Before::DanglingLink, 0644},
  };
  Umask mask(022);
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string out = dir.file("out.jpg");
    std::vector<std::string> left = {"out.jpg"};
    if (c.before == Before::File0666) {
      dir.write("out.jpg", kOld);
      // chmod ignores the umask, which would have cut a mode requested at creation down to 0644.
      ASSERT_EQ(::chmod(out.c_str(), 0666), 0);
    } else if (c.before == Before::LinkToFile) {
      dir.write("target", kOld);
      ASSERT_EQ(::symlink("target", out.c_str()), 0);
      left = {"out.jpg", "target"};
    } else if (c.before == Before::DanglingLink) {
      ASSERT_EQ(::symlink("missing", out.c_str()), 0);
    }
    {
      // The inner scope destroys the output before the folder is listed, so the destructor is also
      // shown to leave a committed file alone.
      PendingOutput output(out);
      ASSERT_NE(output.stream(), nullptr) << std::strerror(errno);
      EXPECT_FALSE(output.in_place());
      ASSERT_TRUE(write_all(output, kNew));
      std::string pending = output.pending_path().substr(dir.path().size() + 1);
      EXPECT_TRUE(is_pending_name_of(pending, "out.jpg")) << pending;
      EXPECT_TRUE(output.commit()) << std::strerror(errno);
    }
    EXPECT_EQ(dir.list(), left);
    EXPECT_EQ(dir.read("out.jpg"), kNew);
    // The file type is compared along with the permission bits, so a surviving link would fail
    // here.
    EXPECT_EQ(mode_of(out), S_IFREG | c.expected_mode);
    if (c.before == Before::LinkToFile) {
      EXPECT_EQ(dir.read("target"), kOld);
    }
  }
}

// No commit is made, so the end of the inner scope has to remove the temporary file.
TEST(PendingOutput, AbandonedOutputLeavesTheEarlierFileAlone) {
  TempDir dir;
  dir.write("out.jpg", kOld);
  {
    PendingOutput output(dir.file("out.jpg"));
    ASSERT_NE(output.stream(), nullptr);
    ASSERT_TRUE(write_all(output, kNew));
    // Without the flush the text could still sit in the stdio buffer, and reading the pending file
    // would find it short.
    std::fflush(output.stream());
    ASSERT_EQ(dir.list().size(), 2u);
    EXPECT_EQ(read_file(output.pending_path()), kNew);
  }
  EXPECT_EQ(dir.list(), std::vector<std::string>{"out.jpg"});
  EXPECT_EQ(dir.read("out.jpg"), kOld);
}

struct RefusalCase {
  const char* name;
  std::function<void(const TempDir&)> prepare;
  const char* output;
  int error;
};

// The refusal comes from the constructor: the stream is null, errno holds the reason, and a later
// commit returns false. The folder listing must be the same as before, so a refused output leaves
// nothing behind.
TEST(PendingOutput, NamesThatCannotTakeAFileAreRefusedWithTheirError) {
  const RefusalCase cases[] = {
      {"a folder", [](const TempDir& d) { ::mkdir(d.file("out.jpg").c_str(), 0755); }, "out.jpg",
       EISDIR},
      {"a link to a folder",
       [](const TempDir& d) {
         ::mkdir(d.file("folder").c_str(), 0755);
         ::symlink("folder", d.file("out.jpg").c_str());
       },
       "out.jpg", EISDIR},
      {"a missing folder", [](const TempDir&) {}, "missing/out.jpg", ENOENT},
      {"a path through a file", [](const TempDir& d) { d.write("file", kOld); }, "file/out.jpg",
       ENOTDIR},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.prepare(dir);
    std::vector<std::string> before = dir.list();
    // Cleared first, so that the value checked below cannot be left over from preparing the case.
    errno = 0;
    PendingOutput output(dir.file(c.output));
    EXPECT_EQ(output.stream(), nullptr);
    EXPECT_EQ(errno, c.error);
    EXPECT_FALSE(output.commit());
    EXPECT_EQ(dir.list(), before);
  }
}

// A file that may not be written is refused as an open for writing would refuse it,
// though a rename could replace it.
TEST(PendingOutput, AWriteProtectedFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  TempDir dir;
  dir.write("out.jpg", kOld);
  ASSERT_EQ(::chmod(dir.file("out.jpg").c_str(), 0444), 0);
  errno = 0;
  PendingOutput output(dir.file("out.jpg"));
  EXPECT_EQ(output.stream(), nullptr);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"out.jpg"});
  EXPECT_EQ(dir.read("out.jpg"), kOld);
}

// Devices and FIFOs are streams: no file could take their name.
TEST(PendingOutput, DevicesAndFifosAreWrittenInPlace) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("fifo", dir.file("link_to_fifo").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", dir.file("link_to_null").c_str()), 0);
  for (const std::string& name :
       {std::string("/dev/null"), dir.file("link_to_null"), dir.file("fifo"), dir.file("link_to_fifo")}) {
    SCOPED_TRACE(name);
    // Opening a FIFO for writing blocks until it has a reader. O_NONBLOCK lets this end open
    // before there is a writer, and keeping it open holds the written bytes until they are read
    // below.
    int reader = ::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
      PendingOutput output(name);
      ASSERT_NE(output.stream(), nullptr) << std::strerror(errno);
      EXPECT_TRUE(output.in_place());
      ASSERT_TRUE(write_all(output, kNew));
      EXPECT_TRUE(output.commit());
    }
    char buffer[64] = {};
    ssize_t got = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    // The names that lead to /dev/null send nothing through the FIFO, so there is nothing to
    // compare for them.
    if (name.find("fifo") != std::string::npos) {
      EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), kNew);
    }
    // No temporary file was added, and the links are still links.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"fifo", "link_to_fifo", "link_to_null"}));
    EXPECT_EQ(link_target(dir.file("link_to_null")), "/dev/null");
  }
}

// The last rename wins, and every rename puts a whole file in place.
TEST(PendingOutput, TwoWritersOfOneNameEachLeaveAWholeFile) {
  TempDir dir;
  dir.write("out.jpg", kOld);
  const std::string first(300'000, 'a'), second(200'000, 'b');
  PendingOutput a(dir.file("out.jpg"));
  PendingOutput b(dir.file("out.jpg"));
  ASSERT_NE(a.stream(), nullptr);
  ASSERT_NE(b.stream(), nullptr);
  EXPECT_NE(a.pending_path(), b.pending_path());
  // Both outputs are open at once and their writes alternate, 30 blocks for a and 20 for b. Had
  // they shared one temporary file, the contents would be mixed.
  for (std::size_t at = 0; at < first.size(); at += 10'000) {
    std::fwrite(first.data() + at, 1, 10'000, a.stream());
    if (at < second.size()) std::fwrite(second.data() + at, 1, 10'000, b.stream());
  }
  ASSERT_TRUE(b.commit());
  EXPECT_EQ(dir.read("out.jpg"), second);
  ASSERT_TRUE(a.commit());
  EXPECT_EQ(dir.read("out.jpg"), first);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"out.jpg"});
}

TEST(PendingOutput, TwoProcessesWritingOneNameAtOnceLeaveOneWholeFile) {
  TempDir dir;
  const std::string path = dir.file("out.jpg");
  // 4,096,000 bytes of one letter against 2,867,200 of another: a mixed or cut file would equal
  // neither.
  const std::string contents[] = {std::string(1000 * 4096, 'a'), std::string(700 * 4096, 'b')};
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    children[i] = ::fork();
    ASSERT_GE(children[i], 0);
    // The child leaves through _exit, so it does not run the test program's exit handlers or
    // destroy its copies of the parent's objects, such as the folder.
    if (children[i] == 0) {
      bool done = false;
      for (int round = 0; round < 5; ++round) {
        PendingOutput output(path);
        done = output.stream() != nullptr;
        for (std::size_t at = 0; done && at < contents[i].size(); at += 4096)
          done = std::fwrite(contents[i].data() + at, 1, 4096, output.stream()) == 4096;
        done = done && output.commit();
        if (!done) break;
      }
      ::_exit(done ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string left = dir.read("out.jpg");
  // Either process may finish last, so both contents are accepted, and a failure prints the size
  // instead of megabytes of text.
  EXPECT_TRUE(left == contents[0] || left == contents[1]) << left.size() << " bytes";
  EXPECT_EQ(dir.list(), std::vector<std::string>{"out.jpg"});
}

// The name was free when the output was opened, so the conflict can first show at the rename
// inside commit.
TEST(PendingOutput, FailedRenameRemovesThePendingFile) {
  TempDir dir;
  PendingOutput output(dir.file("out"));
  ASSERT_NE(output.stream(), nullptr);
  ASSERT_TRUE(write_all(output, kNew));
  // A folder with an entry took the name meanwhile: no file can replace it.
  ASSERT_EQ(::mkdir(dir.file("out").c_str(), 0755), 0);
  dir.write("out/kept", kOld);
  errno = 0;
  EXPECT_FALSE(output.commit());
  // Which of these numbers a rename onto a filled folder gives depends on the system.
  EXPECT_TRUE(errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST) << errno;
  EXPECT_EQ(dir.list(), std::vector<std::string>{"out"});
  EXPECT_EQ(dir.read("out/kept"), kOld);
}

TEST(PendingOutput, WriteErrorOnAFullDiskKeepsTheEarlierFile) {
  TempDir dir;
  ScratchMount disk(dir.file("disk"), 0);
  if (!disk.mounted()) GTEST_SKIP() << "needs root and a tmpfs mount";
  const std::string out = dir.file("disk/out.jpg");
  write_file(out, kOld);
  // The failure must be reported both with and without the forced write, since the error may
  // surface at a different step in each.
  for (bool sync : {false, true}) {
    SCOPED_TRACE(sync ? "forced to the disk" : "not forced");
    shared_run.sync_outputs = sync;
    PendingOutput output(out);
    ASSERT_NE(output.stream(), nullptr);
    const std::string block(4096, 'x');
    // 16 blocks make 65,536 bytes, more than the mount can take. The results of fwrite are ignored
    // on purpose: commit has to report an error that happened in an earlier write.
    for (int i = 0; i < 16; ++i) std::fwrite(block.data(), 1, block.size(), output.stream());
    errno = 0;
    EXPECT_FALSE(output.commit());
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(read_file(out), kOld);
    // An empty path shows that the output no longer holds a temporary file after the failed
    // commit.
    EXPECT_EQ(output.pending_path(), "");
  }
  shared_run.sync_outputs = false;
  EXPECT_EQ(names_in(dir.file("disk")), std::vector<std::string>{"out.jpg"});
}

TEST(PendingOutput, SyncedCommitLeavesTheWholeFile) {
  TempDir dir;
  dir.write("out.jpg", kOld);
  shared_run.sync_outputs = true;
  {
    // commit runs inside this scope, while sync_outputs is still set.
    PendingOutput output(dir.file("out.jpg"));
    ASSERT_NE(output.stream(), nullptr);
    ASSERT_TRUE(write_all(output, kNew));
    EXPECT_TRUE(output.commit());
  }
  shared_run.sync_outputs = false;
  EXPECT_EQ(dir.read("out.jpg"), kNew);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"out.jpg"});
}

TEST(PendingName, OwnFolderLeadingDotNameAndPartTail) {
  // The same number gives the same tail within a process, so the expected names can be built from
  // it.
  std::string tail = unique_name_tail(7);
  EXPECT_EQ(pending_name("out.jpg", 7), ".out.jpg." + tail + ".part");
  EXPECT_EQ(pending_name("pic.dir/photo_r090.jpg", 7), "pic.dir/.photo_r090.jpg." + tail + ".part");
  // The leading dot is added even to a name that already has one, hence the two dots.
  EXPECT_EQ(pending_name("/a/b/.profile", 7), "/a/b/..profile." + tail + ".part");
  EXPECT_NE(unique_name_tail(7), unique_name_tail(8));
  // A long name is cut to whole characters, so the temporary name stays a valid one.
  std::string long_name;
  for (int i = 0; i < 120; ++i) long_name += "\xc3\xa9";  // 240 bytes of two-byte characters
  // The name is cut to 200 bytes, which is 100 whole characters of two bytes. Uncut, its 240 bytes
  // with two dots and ".part" would make 247, leaving 8 for the tail under the usual Linux limit
  // of 255.
  std::string cut = pending_name("x/" + long_name, 7);
  EXPECT_EQ(cut, "x/." + long_name.substr(0, 200) + "." + tail + ".part");
  TempDir dir;
  PendingOutput output(dir.file(long_name));
  ASSERT_NE(output.stream(), nullptr) << std::strerror(errno);
  EXPECT_TRUE(output.commit());
  // The cut applies to the temporary name; the committed file has the full one.
  EXPECT_EQ(dir.list(), std::vector<std::string>{long_name});
}

struct ExistenceCase {
  const char* name;
  std::function<void(const TempDir&)> make;  // makes "out"
  bool exists;
};

// The prompt's question: nothing is opened, so a FIFO cannot hang it and a file
// without read permission still counts.
TEST(OutputExists, ByStatusWithoutFollowingTheLastLink) {
  // A dangling link counts because its own entry would be replaced. For a link that leads
  // somewhere, the target still decides: a device or a folder gives false.
  const ExistenceCase cases[] = {
      {"nothing", [](const TempDir&) {}, false},
      {"a file", [](const TempDir& d) { d.write("out", kOld); }, true},
      {"a write-only file",
       [](const TempDir& d) {
         d.write("out", kOld);
         ::chmod(d.file("out").c_str(), 0200);
       },
       true},
      // A stream's end holds no file to protect.
      {"a FIFO", [](const TempDir& d) { ::mkfifo(d.file("out").c_str(), 0644); }, false},
      {"a link to a file",
       [](const TempDir& d) {
         d.write("target", kOld);
         ::symlink("target", d.file("out").c_str());
       },
       true},
      {"a dangling link", [](const TempDir& d) { ::symlink("missing", d.file("out").c_str()); },
       true},
      {"a link to a device", [](const TempDir& d) { ::symlink("/dev/null", d.file("out").c_str()); },
       false},
      {"a folder", [](const TempDir& d) { ::mkdir(d.file("out").c_str(), 0755); }, false},
      {"a link to a folder",
       [](const TempDir& d) {
         ::mkdir(d.file("folder").c_str(), 0755);
         ::symlink("folder", d.file("out").c_str());
       },
       false},
  };
  for (const ExistenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make(dir);
    // An arbitrary marker value: the question must leave errno as it was, also when the path does
    // not exist.
    errno = 1234;
    EXPECT_EQ(output_exists(dir.file("out")), c.exists);
    EXPECT_EQ(errno, 1234);
  }
  EXPECT_FALSE(output_exists("/dev/null"));
  EXPECT_FALSE(output_exists("/dev/stdout"));
}

// ---------------------------------------------------------------------------
// Ways out of a program that holds a pending output

// Runs body in a child that holds a pending output over dir's "out.jpg", written
// and flushed; the parent gets the child once the output is pending.
struct PendingChild {
  // Is -1 when the pipe or the fork failed, so callers check it before they signal or wait. The
  // tests fill in status with waitpid.
  pid_t pid;
  int status = 0;
};

PendingChild start_pending_child(const TempDir& dir, const std::function<void()>& then) {
  int ready[2];
  if (::pipe(ready) != 0) return {-1};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    // SIGQUIT normally dumps core, and a core file could end up as a stray entry on the disk.
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    PendingOutput output(dir.file("out.jpg"));
    // The flush puts the text into the temporary file, so it can be read there even after the
    // child is killed.
    if (output.stream() == nullptr || !write_all(output, kNew) || std::fflush(output.stream()) != 0)
      ::_exit(99);
    // This byte tells the parent that the temporary file exists; a signal sent earlier could
    // arrive before there was anything to remove.
    char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(98);
    // The output lives in this frame, and neither a signal nor exit unwinds the stack, so its
    // destructor does not do the removal in these cases. If then returns, the child ends with 97,
    // a status that no caller expects.
    then();
    ::_exit(97);
  }
  ::close(ready[1]);
  char byte = 0;
  // If the child dies early, its end of the pipe closes and read returns 0 instead of hanging.
  // That works because the parent has already closed its own writing end.
  if (::read(ready[0], &byte, 1) != 1) ADD_FAILURE() << "the child never got its output";
  ::close(ready[0]);
  return {pid};
}

// pause returns after a signal handler has run, so the loop keeps the child waiting.
void wait_forever() {
  for (;;) ::pause();
}

TEST(PendingOutput, TerminationSignalsRemoveItAndStillEndTheProgram) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir dir;
    dir.write("out.jpg", kOld);
    PendingChild child = start_pending_child(dir, wait_forever);
    ASSERT_GT(child.pid, 0);
    // Two entries, the earlier file and the temporary one, show that there was something for the
    // signal to remove.
    ASSERT_EQ(dir.list().size(), 2u);
    ::kill(child.pid, signal_number);
    ::waitpid(child.pid, &child.status, 0);
    // The child must die of the signal itself and not turn it into an ordinary exit, so that
    // whoever waits for it sees the true cause.
    EXPECT_TRUE(WIFSIGNALED(child.status)) << child.status;
    EXPECT_EQ(WTERMSIG(child.status), signal_number);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"out.jpg"});
    EXPECT_EQ(dir.read("out.jpg"), kOld);
  }
}

// Nothing can act on SIGKILL: the temporary file stays, the output is not damaged.
TEST(PendingOutput, KillLeavesTheTemporaryFileAndTheEarlierOutput) {
  TempDir dir;
  dir.write("out.jpg", kOld);
  PendingChild child = start_pending_child(dir, wait_forever);
  ASSERT_GT(child.pid, 0);
  ::kill(child.pid, SIGKILL);
  ::waitpid(child.pid, &child.status, 0);
  std::vector<std::string> left = dir.list();
  ASSERT_EQ(left.size(), 2u);
  // The temporary name comes first because '.' sorts before 'o'.
  EXPECT_TRUE(is_pending_name_of(left[0], "out.jpg")) << left[0];
  EXPECT_EQ(dir.read(left[0]), kNew);
  EXPECT_EQ(dir.read("out.jpg"), kOld);
}

// A run started with SIGHUP ignored (nohup) goes on when the terminal hangs up.
TEST(PendingOutput, IgnoredSignalStaysIgnored) {
  TempDir dir;
  dir.write("out.jpg", kOld);
  int go_on[2];
  ASSERT_EQ(::pipe(go_on), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGHUP, SIG_IGN);
    ::close(go_on[1]);
    // The output is opened after SIGHUP was set to be ignored, as in a program started by nohup.
    // If opening it installed a handler regardless, the raise below would end the child and the
    // exit check would fail.
    PendingOutput output(dir.file("out.jpg"));
    if (output.stream() == nullptr || !write_all(output, kNew)) ::_exit(99);
    ::raise(SIGHUP);
    char byte;
    // Returns 0 once the parent has closed its writing end. The child closed its own copy above,
    // since otherwise this read would never end.
    if (::read(go_on[0], &byte, 1) != 0) ::_exit(98);
    ::_exit(output.commit() ? 0 : 1);
  }
  ::close(go_on[0]);
  ::close(go_on[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(dir.read("out.jpg"), kNew);
  EXPECT_EQ(dir.list(), std::vector<std::string>{"out.jpg"});
}

void fail_in_the_library() {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  static const unsigned char not_a_jpeg[] = "not a JPEG file";
  // The text does not begin with the FF D8 that starts a JPEG file, so reading the header is a
  // fatal error.
  jpeg_mem_src(&cinfo, not_a_jpeg, sizeof not_a_jpeg);
  jpeg_read_header(&cinfo, TRUE);  // the standard error_exit prints and calls exit
}

struct ExitCase {
  const char* name;
  void (*end)();
};

// exit runs the registered exit handlers but destroys no local objects, so the removal cannot rest
// on the destructor of the output.
TEST(PendingOutput, EveryExitRemovesIt) {
  const ExitCase cases[] = {
      {"exit", [] { std::exit(1); }},
      {"end_run", [] { end_run(1); }},
      {"a fatal library error", fail_in_the_library},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("out.jpg", kOld);
    PendingChild child = start_pending_child(dir, c.end);
    ASSERT_GT(child.pid, 0);
    ::waitpid(child.pid, &child.status, 0);
    // All three ways end with status 1; 97 to 99 would mean that the child failed in its set-up or
    // that the ending returned.
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 1) << child.status;
    EXPECT_EQ(dir.list(), std::vector<std::string>{"out.jpg"});
    EXPECT_EQ(dir.read("out.jpg"), kOld);
  }
}

}  // namespace
