// A run ended by a signal while it writes: the input comes slowly through a FIFO,
// and once the pending output is there the program gets SIGTERM, SIGINT, SIGHUP or
// SIGQUIT. It dies of that signal, the pending file is gone, and the file that had
// the output's name before keeps its bytes.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/safety/safety_support.h"

namespace safety {
namespace {

// A program started in folder with standard input from the file answers and its
// other streams to the file messages; killed and waited for if the test ends first.
class RunningProgram {
 public:
  RunningProgram(const std::string& folder, const std::string& answers, const std::string& messages,
                 const std::string& program, const std::vector<std::string>& args) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    int in = ::open(answers.c_str(), O_RDONLY);
    int out = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    rlimit no_core{0, 0};  // SIGQUIT would leave a core file in the folder
    ::setrlimit(RLIMIT_CORE, &no_core);
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ~RunningProgram() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t pid() const { return pid_; }
  int wait() {
    ::waitpid(pid_, &status_, 0);
    waited_ = true;
    return status_;
  }

 private:
  pid_t pid_;
  int status_ = 0;
  bool waited_ = false;
};

bool is_pending_name(const std::string& name, const std::string& output) {
  const std::string start = "." + output + ".";
  const std::string end = ".part";
  return name.size() > start.size() + end.size() && name.compare(0, start.size(), start) == 0 &&
         name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// Waits up to ten seconds for the pending file of output to appear in dir holding
// at least least_bytes.
bool pending_file_appears(const TempDir& dir, const std::string& output,
                          std::size_t least_bytes = 0) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : dir.list()) {
      if (is_pending_name(name, output) && dir.read(name).size() >= least_bytes) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Inputs larger than the 4 KB the programs read at a time, so that a part of one
// takes them past the header and into the image.
const std::string& slow_input(const Program& p) {
  static const std::string jpeg = [] {
    FixtureImage image;
    image.width = 512;
    image.height = 384;
    return make_jpeg(image);
  }();
  static const std::string ppm = compressor_test::color_ppm(128, 96);
  return p.input == "in.jpg" ? jpeg : ppm;
}

TEST(Kill, ATerminationSignalMidWriteLeavesTheEarlierFileAndNoPendingOne) {
  for (const Program& p : programs()) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
      SCOPED_TRACE(std::string(p.name) + ", " + ::strsignal(signal_number));
      TempDir dir, beside;  // answers and messages stay out of the folder
      const std::string out = "out" + p.extension;
      dir.write(out, kOld);
      beside.write("answers", "y");  // to the question about the earlier file
      ASSERT_EQ(::mkfifo(dir.file(p.input).c_str(), 0644), 0);
      RunningProgram program(dir.path(), beside.file("answers"), beside.file("messages"), p.path,
                             p.args(p.input, out));
      int feed = ::open(dir.file(p.input).c_str(), O_WRONLY);  // once the program reads it
      ASSERT_GE(feed, 0);
      const std::string& input = slow_input(p);
      std::size_t part = input.size() * 3 / 5;
      ASSERT_EQ(::write(feed, input.data(), part), static_cast<ssize_t>(part));
      // spoolex writes rows as it decodes them: it is killed with a part written.
      bool pending = pending_file_appears(dir, out, p.extension == ".ppm" ? 1 : 0);
      ::kill(program.pid(), signal_number);
      int status = program.wait();
      ::close(feed);
      EXPECT_TRUE(pending) << beside.read("messages");
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
      EXPECT_EQ(folder_state(dir), sorted({fifo(p.input), file(out, kOld)}))
          << beside.read("messages");
    }
  }
}

// Nothing can act on SIGKILL: the pending file may stay, but never a damaged output.
TEST(Kill, SigkillLeavesAtMostThePendingFileBesideTheEarlierOne) {
  const Program& p = programs().front();
  TempDir dir, beside;
  const std::string out = "out" + p.extension;
  dir.write(out, kOld);
  beside.write("answers", "y");
  ASSERT_EQ(::mkfifo(dir.file(p.input).c_str(), 0644), 0);
  RunningProgram program(dir.path(), beside.file("answers"), beside.file("messages"), p.path,
                         p.args(p.input, out));
  int feed = ::open(dir.file(p.input).c_str(), O_WRONLY);
  ASSERT_GE(feed, 0);
  ASSERT_TRUE(pending_file_appears(dir, out));
  ::kill(program.pid(), SIGKILL);
  program.wait();
  ::close(feed);
  std::vector<Entry> left = folder_state(dir);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_TRUE(is_pending_name(left[0].name, out)) << left[0].name;
  EXPECT_EQ(left[1], fifo(p.input));
  EXPECT_EQ(left[2], file(out, kOld));
}

}  // namespace
}  // namespace safety
