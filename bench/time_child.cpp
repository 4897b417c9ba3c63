// Runs one command with standard input from /dev/null and appends to a result file
// one line: wall seconds, user seconds, system seconds, peak resident kilobytes and
// exit status. The times and the peak are the child's and its waited-for descendants'
// (a shell loop or pipeline counts whole; its peak is that of its largest process).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

double monotonic_seconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

[[noreturn]] void run_child(char** command) {
  int null_input = open("/dev/null", O_RDONLY);
  if (null_input >= 0) {
    dup2(null_input, 0);
    close(null_input);
  }
  execvp(command[0], command);
  std::fprintf(stderr, "time_child: can't run %s: %s\n", command[0], std::strerror(errno));
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
    std::fprintf(stderr, "usage: time_child resultfile -- command [arguments]\n");
    return 2;
  }
  std::FILE* results = std::fopen(argv[1], "a");
  if (results == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  double start = monotonic_seconds();
  pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) run_child(argv + 3);
  int status = 0;
  rusage usage;
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("wait4");
    return 2;
  }
  double wall = monotonic_seconds() - start;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::fprintf(results, "%.6f %.6f %.6f %ld %d\n", wall, seconds(usage.ru_utime),
               seconds(usage.ru_stime), usage.ru_maxrss, code);
  std::fclose(results);
  return code;
}
