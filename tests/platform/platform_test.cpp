#include "platform/platform.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/in_process.h"
#include "tests/support/run_program.h"

namespace {

// Makes a folder the current one for the life of the object.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) {
    char* here = ::getcwd(nullptr, 0);
    previous_ = here ? here : "/";
    std::free(here);
    if (::chdir(folder.c_str()) != 0) ADD_FAILURE() << "chdir " << folder;
  }
  ~InFolder() {
    if (::chdir(previous_.c_str()) != 0) ADD_FAILURE() << "chdir back";
  }

 private:
  std::string previous_;
};

std::vector<std::string> expand(std::vector<std::string> args) {
  CommandLine line(std::move(args));
  return expand_wildcards(line.argc(), line.argv());
}

class WildcardTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.jpg", "B.JPG", "b.jpg", "ab.jpeg", ".hidden.jpg", "notes.txt"}) {
      dir.write(name, "x");
    }
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
    dir.write("sub/x1.jpg", "x");
    dir.write("sub/X22.jpg", "x");
  }
  TempDir dir;
};

struct WildcardCase {
  const char* argument;
  std::vector<std::string> expected;
};

TEST_F(WildcardTest, MatchesLastComponentAndSortsIgnoringCase) {
  const WildcardCase cases[] = {
      {"*.jpg", {".hidden.jpg", "a.jpg", "B.JPG", "b.jpg"}},  // tie of B/b: byte order
      {"?.JPG", {"a.jpg", "B.JPG", "b.jpg"}},
      {"*", {".hidden.jpg", "a.jpg", "ab.jpeg", "B.JPG", "b.jpg", "notes.txt", "sub"}},
      {"a*", {"a.jpg", "ab.jpeg"}},
      {"*b*g", {"ab.jpeg", "B.JPG", "b.jpg"}},
      {"*.j*g", {".hidden.jpg", "a.jpg", "ab.jpeg", "B.JPG", "b.jpg"}},
      {"sub/x?.jpg", {"sub/x1.jpg"}},
      {"sub/*", {"sub/x1.jpg", "sub/X22.jpg"}},
      {"./*.TXT", {"./notes.txt"}},
      {"a?", {"a?"}},                  // '?' is exactly one character
      {"*.png", {"*.png"}},            // no match: stays as typed
      {"s?b/x1.jpg", {"s?b/x1.jpg"}},  // the folder part is taken literally
      {"SUB/*", {"SUB/*"}},            // and its case matters
      {"missing/*", {"missing/*"}},
      {"notes.txt", {"notes.txt"}},
      {"sub/", {"sub/"}},
  };
  InFolder here(dir.path());
  for (const WildcardCase& c : cases) {
    std::vector<std::string> expected{"prog"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(expand({"prog", c.argument}), expected) << c.argument;
  }
}

TEST_F(WildcardTest, MatchesReplaceTheirArgumentInPlace) {
  EXPECT_EQ(expand({"prog*", "-rot", dir.path() + "/*.txt", "90", dir.path() + "/sub/*1.jpg",
                    "*.png"}),
            (std::vector<std::string>{"prog*", "-rot", dir.path() + "/notes.txt", "90",
                                      dir.path() + "/sub/x1.jpg", "*.png"}));
}

TEST_F(WildcardTest, ArgumentListExposesTheExpansionAsArgv) {
  std::string program = "prog", pattern = dir.path() + "/sub/*";
  char* argv[] = {program.data(), pattern.data(), nullptr};
  ArgumentList args(2, argv);
  ASSERT_EQ(args.argc(), 3);
  EXPECT_STREQ(args.argv()[0], "prog");
  EXPECT_EQ(args.argv()[1], dir.path() + "/sub/x1.jpg");
  EXPECT_EQ(args.argv()[2], dir.path() + "/sub/X22.jpg");
  EXPECT_EQ(args.argv()[3], nullptr);
}

TEST(IsSameFile, SameDeviceAndInode) {
  TempDir dir;
  dir.write("in.jpg", "in");
  dir.write("other.jpg", "other");
  ASSERT_EQ(::symlink("in.jpg", dir.file("link.jpg").c_str()), 0);
  ASSERT_EQ(::link(dir.file("in.jpg").c_str(), dir.file("hard.jpg").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  const struct {
    std::string input, output;
    bool same;
  } cases[] = {
      {"in.jpg", "in.jpg", true},
      {"in.jpg", dir.file("in.jpg"), true},
      {"in.jpg", "sub/../in.jpg", true},
      {"in.jpg", "link.jpg", true},
      {"link.jpg", "hard.jpg", true},
      {"in.jpg", "IN.JPG", false},
      {"in.jpg", "other.jpg", false},
      {"in.jpg", "missing.jpg", false},
      {"missing.jpg", "missing.jpg", false},
      {"in.jpg", "sub", false},
  };
  InFolder here(dir.path());
  for (const auto& c : cases) {
    errno = 42;
    EXPECT_EQ(is_same_file(c.input, c.output), c.same) << c.input << " vs " << c.output;
    EXPECT_EQ(errno, 42) << "errno changed for " << c.output;
  }
}

TEST(FolderIsWritable, AccessTestLeavesPosixErrno) {
  TempDir dir;
  dir.write("file", "x");
  const struct {
    std::string folder;
    bool writable;
    int error;
  } cases[] = {
      {dir.path(), true, 0},
      {dir.path() + "/", true, 0},
      {dir.file("missing"), false, ENOENT},
      {dir.file("file/sub"), false, ENOTDIR},
  };
  for (const auto& c : cases) {
    errno = 0;
    EXPECT_EQ(folder_is_writable(c.folder), c.writable) << c.folder;
    if (!c.writable) {
      EXPECT_EQ(errno, c.error) << c.folder;
    }
  }
}

TEST(FolderIsWritable, ReadOnlyFolderGivesPermissionError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("ro").c_str(), 0555), 0);
  errno = 0;
  EXPECT_FALSE(folder_is_writable(dir.file("ro")));
  EXPECT_EQ(errno, EACCES);
}

// ---- keys

// Runs the driver reading `count` keys; each code on a line of its own.
RunResult read_keys(int count, const RunOptions& options) {
  std::vector<std::string> args{"orvex"};
  for (int i = 0; i < count; ++i) args.push_back("key");
  RunOptions with_timeout = options;
  with_timeout.timeout_seconds = 20;
  return run_program(PROGRAM_PROMPT_DRIVER, args, with_timeout);
}

std::string lines(const std::vector<int>& codes) {
  std::string text;
  for (int code : codes) text += std::to_string(code) + "\n";
  return text;
}

struct TerminalKeyCase {
  const char* key;
  std::string typed;
  std::vector<int> codes;
  std::string echoed;
};

TEST(ReadKey, TerminalKeysInTheTwoCodeFormWithEchoAndModeRestored) {
  const TerminalKeyCase cases[] = {
      {"letter", "y", {'y'}, "y"},
      {"space", " ", {' '}, " "},
      {"Enter", "\r", {13}, ""},
      {"Ctrl+C", "\x03", {3}, ""},
      {"Ctrl+Z", "\x1a", {26}, ""},
      {"Ctrl+S", "\x13", {19}, ""},
      {"UTF-8 character", "\xc3\xa9", {0xc3, 0xa9}, "\xc3\xa9"},
      {"Up", "\x1b[A", {224, 72}, ""},
      {"Down", "\x1b[B", {224, 80}, ""},
      {"Right", "\x1b[C", {224, 77}, ""},
      {"Left", "\x1b[D", {224, 75}, ""},
      {"Up, application mode", "\x1bOA", {224, 72}, ""},
      {"Ctrl+Up", "\x1b[1;5A", {224, 72}, ""},
      {"Home", "\x1b[H", {224, 71}, ""},
      {"Home vt220", "\x1b[1~", {224, 71}, ""},
      {"Home SS3", "\x1bOH", {224, 71}, ""},
      {"End", "\x1b[F", {224, 79}, ""},
      {"End vt220", "\x1b[4~", {224, 79}, ""},
      {"Page Up", "\x1b[5~", {224, 73}, ""},
      {"Page Down", "\x1b[6~", {224, 81}, ""},
      {"Insert", "\x1b[2~", {224, 82}, ""},
      {"Delete", "\x1b[3~", {224, 83}, ""},
      {"Ctrl+Delete", "\x1b[3;5~", {224, 83}, ""},
      {"F1", "\x1bOP", {0, 59}, ""},
      {"F2", "\x1bOQ", {0, 60}, ""},
      {"F4", "\x1bOS", {0, 62}, ""},
      {"Shift+F1", "\x1b[1;2P", {0, 59}, ""},
      {"F1 Linux console", "\x1b[[A", {0, 59}, ""},
      {"F5", "\x1b[15~", {0, 63}, ""},
      {"F6", "\x1b[17~", {0, 64}, ""},
      {"F10", "\x1b[21~", {0, 68}, ""},
      {"F11", "\x1b[23~", {224, 133}, ""},
      {"F12", "\x1b[24~", {224, 134}, ""},
      {"Escape", "\x1b", {27}, ""},
      {"Escape, then a letter", "\x1bn", {27, 'n'}, "n"},
      {"unknown key, then a letter", "\x1b[25~y", {27, 'y'}, "y"},
      {"two keys", "\x1b[Ay", {224, 72, 'y'}, "y"},
  };
  for (const TerminalKeyCase& c : cases) {
    RunOptions options;
    options.use_terminal = true;
    options.terminal_input = c.typed;
    RunResult run = read_keys(static_cast<int>(c.codes.size()), options);
    EXPECT_FALSE(run.timed_out) << c.key;
    EXPECT_EQ(run.status, 0) << c.key;
    EXPECT_EQ(run.out, lines(c.codes)) << c.key;  // " raw" after a code: mode not restored
    EXPECT_EQ(run.terminal, c.echoed) << c.key;
    EXPECT_EQ(run.err, "") << c.key;
  }
}

TEST(ReadKey, PipeGivesPlainBytesThenEndOfInput) {
  RunOptions options;
  options.stdin_bytes = "\x1b[Ay\r\x03";
  RunResult run = read_keys(7, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, lines({27, '[', 'A', 'y', 13, 3, -1}));
  EXPECT_EQ(run.err, "");
}

TEST(ReadKey, ClosedInputIsEndOfInput) {
  RunOptions options;
  options.stdin_closed = true;
  RunResult run = read_keys(2, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, lines({-1, -1}));
}

// The terminal must come back to its own mode when the program ends in the
// middle of a read, by a fatal signal or by exit.
TEST(ReadKey, TerminalModeComesBackWhenTheProgramEndsDuringARead) {
  const struct {
    int signal_number;
    bool exits;  // the program's own handler calls exit
  } cases[] = {{SIGTERM, false}, {SIGHUP, false}, {SIGUSR1, true}};
  for (const auto& c : cases) {
    int master, slave;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before;
    ASSERT_EQ(::tcgetattr(slave, &before), 0);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(slave, 0);
      if (c.exits) ::signal(SIGUSR1, [](int) { std::exit(7); });
      read_key();
      ::_exit(9);
    }
    termios during;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::tcgetattr(slave, &during) == 0 && (during.c_lflag & ICANON) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG)) << "signal " << c.signal_number;
    ::kill(pid, c.signal_number);
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    if (c.exits) {
      EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 7) << wstatus;
    } else {
      EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == c.signal_number) << wstatus;
    }
    termios after;
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "signal " << c.signal_number;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << "signal " << c.signal_number;
    ::close(master);
    ::close(slave);
  }
}

}  // namespace
