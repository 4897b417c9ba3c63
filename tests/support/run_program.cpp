// Runs a built program with pipes or a pseudo-terminal on standard input.
#include "tests/support/run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base ? base : "/tmp") + "/suite-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

namespace {

// Removes path and everything below it, opening up folders a test made
// read-only first. Symbolic links are removed, never followed.
void remove_tree(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    ::unlink(path.c_str());
    return;
  }
  ::chmod(path.c_str(), info.st_mode | S_IRWXU);
  if (DIR* dir = ::opendir(path.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") remove_tree(path + "/" + name);
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

}  // namespace

TempDir::~TempDir() { remove_tree(path_); }

void TempDir::write(const std::string& name, const std::string& bytes) const {
  write_file(file(name), bytes);
}
std::string TempDir::read(const std::string& name) const { return read_file(file(name)); }
bool TempDir::exists(const std::string& name) const { return ::access(file(name).c_str(), F_OK) == 0; }

std::vector<std::string> TempDir::list() const {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path_.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

using Clock = std::chrono::steady_clock;

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct PipeEnds {
  UniqueFd read, write;
};

PipeEnds make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Appends what fd has now; false once it has reached its end.
bool read_available(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

std::string read_proc(pid_t pid, const char* name) {
  return read_file("/proc/" + std::to_string(pid) + "/" + name);
}

// The keys of typed text, each as the bytes a terminal sends for it at once.
std::vector<std::string> split_keys(const std::string& typed) {
  auto between = [](char c, int low, int high) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= low && u <= high;
  };
  std::vector<std::string> keys;
  std::size_t i = 0;
  while (i < typed.size()) {
    std::size_t end = i + 1;
    unsigned char first = static_cast<unsigned char>(typed[i]);
    if (first == 27 && end < typed.size() && typed[end] == '[') {
      ++end;
      if (end < typed.size() && typed[end] == '[') end = std::min(end + 2, typed.size());
      else {
        while (end < typed.size() && between(typed[end], 0x20, 0x3F)) ++end;
        if (end < typed.size() && between(typed[end], 0x40, 0x7E)) ++end;
      }
    } else if (first == 27 && end < typed.size() && typed[end] == 'O') {
      ++end;
      while (end < typed.size() && (between(typed[end], '0', '9') || typed[end] == ';')) ++end;
      if (end < typed.size()) ++end;
    } else if (first >= 0xC0) {
      while (end < typed.size() && between(typed[end], 0x80, 0xBF)) ++end;
    }
    keys.push_back(typed.substr(i, end - i));
    i = end;
  }
  return keys;
}

// Types keys on the pseudo-terminal one at a time, each when the child is
// blocked reading its standard input in raw mode, so that no key meets the
// terminal's line editing or signal keys.
class TerminalTypist {
 public:
  TerminalTypist(pid_t child, UniqueFd master, UniqueFd slave, const std::string& typed)
      : child_(child), master_(std::move(master)), slave_(std::move(slave)),
        keys_(split_keys(typed)) {
    set_nonblocking(master_.get());
  }

  int master() const { return master_.get(); }
  bool active() const { return static_cast<bool>(master_); }

  void collect_output(std::string& into) {
    if (master_ && !read_available(master_.get(), into)) master_.reset();
  }

  // Types the next key, or hangs up after the last one, when the child waits.
  void step(std::string& terminal) {
    long switches = 0;
    if (!master_ || !waiting_for_key(switches)) return;
    if (next_key_ == keys_.size()) {
      collect_output(terminal);
      master_.reset();  // hang-up: the child gets SIGHUP, its reads end
      slave_.reset();
      return;
    }
    const std::string& key = keys_[next_key_++];
    if (::write(master_.get(), key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
      throw std::runtime_error("typing on the terminal failed");
    }
    switches_when_typed_ = switches;
    typed_at_ = Clock::now();
  }

  // After the child is gone: everything it wrote, then the terminal's end.
  void finish(std::string& terminal) {
    slave_.reset();
    collect_output(terminal);
    master_.reset();
  }

 private:
  // switches: the child's count of sleeps in the read it is blocked in.
  bool waiting_for_key(long& switches) {
    termios mode;
    if (::tcgetattr(slave_.get(), &mode) != 0 || (mode.c_lflag & ICANON)) return false;
    int queued = 0;
    if (::ioctl(slave_.get(), FIONREAD, &queued) != 0 || queued > 0) return false;
    // It must have slept again since the last key, or it may not have taken
    // that key yet; and it must not move while we look, so that the count
    // belongs to this sleep.
    switches = voluntary_switches();
    if (switches >= 0 && switches == switches_when_typed_) return false;
    return blocked_reading_stdin() && voluntary_switches() == switches;
  }

  bool blocked_reading_stdin() {
    std::istringstream call(read_proc(child_, "syscall"));
    long number = -1;
    std::string first_argument;
    if (call >> number >> first_argument) return number == SYS_read && first_argument == "0x0";
    // No system-call view: a sleeping child, and time for a sequence wait to end.
    std::string stat = read_proc(child_, "stat");
    std::size_t after_name = stat.rfind(") ");
    bool sleeping = after_name != std::string::npos && stat.compare(after_name + 2, 1, "S") == 0;
    return sleeping && Clock::now() - typed_at_ > std::chrono::milliseconds(300);
  }

  long voluntary_switches() {
    std::istringstream status(read_proc(child_, "status"));
    for (std::string line; std::getline(status, line);) {
      const std::string label = "voluntary_ctxt_switches:";
      if (line.compare(0, label.size(), label) == 0) return std::stol(line.substr(label.size()));
    }
    return -1;
  }

  pid_t child_;
  UniqueFd master_, slave_;
  std::vector<std::string> keys_;
  std::size_t next_key_ = 0;
  long switches_when_typed_ = -1;
  Clock::time_point typed_at_{};
};

// Descriptors at 10 and up, so that none is already one of 0, 1, 2 (the test
// itself may run with a standard stream closed).
int lifted(int fd) { return fd < 0 ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, 10); }

[[noreturn]] void exec_child(const std::string& program, const std::vector<std::string>& args,
                             const RunOptions& options, int in, int out, int err) {
  in = lifted(in);
  out = lifted(out);
  err = lifted(err);
  if (options.use_terminal) {
    ::setsid();
    ::ioctl(in, TIOCSCTTY, 0);
  }
  if (in >= 0) ::dup2(in, 0);
  else ::close(0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  // Ignored signals survive exec; the program gets a clean start.
  for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGALRM, SIGCHLD}) ::signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!options.working_dir.empty() && ::chdir(options.working_dir.c_str()) != 0) ::_exit(127);
  for (const std::string& e : options.env) ::putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> argv{const_cast<char*>(options.argv0 ? options.argv0->c_str() : program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

int decoded_status(int wstatus) {
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options) {
  ::signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not end the test
  PipeEnds out = make_pipe(), err = make_pipe(), in;
  UniqueFd master, slave;
  if (options.use_terminal) {
    int m, s;
    if (::openpty(&m, &s, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    master.reset(m);
    slave.reset(s);
    ::fcntl(m, F_SETFD, FD_CLOEXEC);
    ::fcntl(s, F_SETFD, FD_CLOEXEC);
  } else if (!options.stdin_closed) {
    in = make_pipe();
  }

  const Clock::time_point started = Clock::now();
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int child_in = options.use_terminal ? slave.get() : in.read.get();
    exec_child(program, args, options, child_in, out.write.get(), err.write.get());
  }
  out.write.reset();
  err.write.reset();
  in.read.reset();

  RunResult result;
  std::size_t stdin_written = 0;
  if (in.write) set_nonblocking(in.write.get());
  set_nonblocking(out.read.get());
  set_nonblocking(err.read.get());
  TerminalTypist typist(pid, std::move(master), std::move(slave), options.terminal_input);
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(options.timeout_seconds);

  int wstatus = 0;
  rusage usage{};
  bool exited = false;
  while (!exited) {
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      result.timed_out = true;
      ::wait4(pid, &wstatus, 0, &usage);
      break;
    }
    if (in.write && stdin_written == options.stdin_bytes.size()) in.write.reset();
    if (options.use_terminal) typist.step(result.terminal);

    std::vector<pollfd> fds;
    if (out.read) fds.push_back({out.read.get(), POLLIN, 0});
    if (err.read) fds.push_back({err.read.get(), POLLIN, 0});
    if (in.write) fds.push_back({in.write.get(), POLLOUT, 0});
    if (typist.active()) fds.push_back({typist.master(), POLLIN, 0});
    // While typing, the child's state is watched closely; otherwise the pipes
    // wake us, and their end says the child is about to be gone.
    bool pipes_open = out.read || err.read;
    int wait_ms = (typist.active() || !pipes_open) ? 1 : 100;
    ::poll(fds.data(), fds.size(), wait_ms);

    if (out.read && !read_available(out.read.get(), result.out)) out.read.reset();
    if (err.read && !read_available(err.read.get(), result.err)) err.read.reset();
    typist.collect_output(result.terminal);
    if (in.write) {
      ssize_t n = ::write(in.write.get(), options.stdin_bytes.data() + stdin_written,
                          options.stdin_bytes.size() - stdin_written);
      if (n > 0) stdin_written += static_cast<std::size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR) in.write.reset();  // child closed it
    }
    exited = ::wait4(pid, &wstatus, WNOHANG, &usage) == pid;
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  result.peak_memory_kb = usage.ru_maxrss;
  if (out.read) read_available(out.read.get(), result.out);
  if (err.read) read_available(err.read.get(), result.err);
  typist.finish(result.terminal);
  result.status = decoded_status(wstatus);
  if (options.drop_progress) result.err = strip_progress(result.err);
  return result;
}

RunResult run_in(const TempDir& folder, const std::string& program,
                 const std::vector<std::string>& args, RunOptions options) {
  options.working_dir = folder.path();
  return run_program(program, args, options);
}

std::string strip_progress(const std::string& err) {
  static const std::regex drawing("\r(Pass [0-9]+/[0-9]+: *| *)[0-9]+% ");
  return std::regex_replace(err, drawing, "");
}
