// Worker processes of one run: forked with a pipe each way, handed the termination
// signals their parent gets, and waited for.
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/whole_transfers.h"

namespace {

// What the signal handler needs: the workers to pass a signal on to, in fixed memory.
constexpr std::size_t kMostWorkers = 1024;
volatile sig_atomic_t worker_count = 0;
pid_t worker_pids[kMostWorkers];
int parent_ends[kMostWorkers][2];  // the parent's ends of each worker's pipes

constexpr int kForwardedSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// Passes the signal on, waits until every worker has cleaned up after itself, then
// lets it end the parent as it would have.
void forward_and_raise(int signal_number) {
  int saved_errno = errno;
  for (sig_atomic_t i = 0; i < worker_count; ++i) ::kill(worker_pids[i], signal_number);
  for (sig_atomic_t i = 0; i < worker_count; ++i) ::waitpid(worker_pids[i], nullptr, 0);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  errno = saved_errno;
}

void forward_signals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal_number : kForwardedSignals) {
    struct sigaction before {};
    ::sigaction(signal_number, nullptr, &before);
    if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = forward_and_raise;
    sigfillset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

unsigned available_cores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
  long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

std::optional<WorkerProcess> start_worker(const std::function<void(int in, int out)>& serve) {
  int to_worker[2], from_worker[2];
  if (worker_count >= static_cast<sig_atomic_t>(kMostWorkers)) return std::nullopt;
  if (::pipe(to_worker) != 0) return std::nullopt;
  if (::pipe(from_worker) != 0) {
    ::close(to_worker[0]);
    ::close(to_worker[1]);
    return std::nullopt;
  }
  std::fflush(nullptr);  // nothing buffered is written twice
  pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    for (int signal_number : kForwardedSignals) ::signal(signal_number, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    // A worker holding another's pipe would keep it from ever reading its end.
    for (sig_atomic_t i = 0; i < worker_count; ++i) {
      ::close(parent_ends[i][0]);
      ::close(parent_ends[i][1]);
    }
    worker_count = 0;
    ::close(to_worker[1]);
    ::close(from_worker[0]);
    try {
      serve(to_worker[0], from_worker[1]);
    } catch (...) {
      // Whatever escapes a worker must not run on as a second parent.
      std::_Exit(1);
    }
    std::exit(0);
  }
  ::close(to_worker[0]);
  ::close(from_worker[1]);
  // A worker that ended early must not end its parent through the pipe to it.
  ::signal(SIGPIPE, SIG_IGN);
  forward_signals();
  worker_pids[worker_count] = pid;
  parent_ends[worker_count][0] = to_worker[1];
  parent_ends[worker_count][1] = from_worker[0];
  worker_count = worker_count + 1;
  return WorkerProcess{pid, to_worker[1], from_worker[0]};
}

int wait_for_worker(const WorkerProcess& worker) {
  ::close(worker.to);
  ::close(worker.from);
  int status = 0;
  while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

int wait_for_readable(const std::vector<int>& descriptors) {
  std::vector<pollfd> polled;
  for (int fd : descriptors) polled.push_back({fd, POLLIN, 0});
  while (::poll(polled.data(), polled.size(), -1) < 0) {
    if (errno != EINTR) return -1;
  }
  for (std::size_t i = 0; i < polled.size(); ++i) {
    if (polled[i].revents != 0) return static_cast<int>(i);
  }
  return -1;
}

bool write_exactly(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  return transfer_whole(size, [&](std::size_t done, std::size_t left) {
    return ::write(fd, bytes + done, left);
  }) == size;
}

bool read_exactly(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  return transfer_whole(size, [&](std::size_t done, std::size_t left) {
    return ::read(fd, bytes + done, left);
  }) == size;
}

bool is_terminal_error_stream() { return ::isatty(STDERR_FILENO) != 0; }

void set_environment_default(const char* name, const std::string& value) {
  ::setenv(name, value.c_str(), /*overwrite=*/0);
}
