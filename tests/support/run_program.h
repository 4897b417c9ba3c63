// End-to-end test support: runs a built program in a working folder and captures
// what it did.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct RunOptions {
  std::string working_dir;            // empty: the test's current folder
  std::string stdin_bytes;            // fed through a pipe, then closed
  bool stdin_closed = false;          // no standard input at all (fd 0 closed)
  bool use_terminal = false;          // standard input is a pseudo-terminal
  // Keys typed on that terminal, in order. Each key is typed only when the
  // program sits in a raw-mode read of standard input, and an escape sequence
  // (ESC [ ... final, ESC O x) or a UTF-8 character is typed in one burst, as a
  // terminal sends it; any other ESC is a lone Escape key. When the program
  // waits for a key after the last one, the terminal hangs up (SIGHUP).
  std::string terminal_input;
  std::vector<std::string> env;       // extra NAME=value entries
  int timeout_seconds = 60;           // the child is killed after this
  bool drop_progress = false;         // err without the percent display (strip_progress)
  std::optional<std::string> argv0;   // the program's argv[0]; none: its path

  // Setters to chain where a run is made: RunOptions().keys("y").without_progress().
  RunOptions& keys(std::string typed) {
    stdin_bytes = std::move(typed);
    return *this;
  }
  RunOptions& no_stdin() {
    stdin_closed = true;
    return *this;
  }
  RunOptions& with_env(std::vector<std::string> entries) {
    env = std::move(entries);
    return *this;
  }
  RunOptions& without_progress() {
    drop_progress = true;
    return *this;
  }
};

struct RunResult {
  int status = -1;        // exit status, or 128 + signal number
  bool timed_out = false;
  std::string err;        // standard error
  std::string out;        // standard output
  std::string terminal;   // what the program wrote to the pseudo-terminal
  long peak_memory_kb = 0;  // the child's largest resident set (getrusage's ru_maxrss)
  double seconds = 0;       // from its start to its end, on the wall clock
};

// Runs program with args; standard output and standard error are pipes, standard
// input is a pipe, closed, or a pseudo-terminal that is the child's controlling
// terminal.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options = {});

// err without the percent display's drawings ("\r  42% ", "\rPass 1/2:  42% "), whose
// number depends on the library's passes; the display's final wipe stays.
std::string strip_progress(const std::string& err);

// Checks of captured text.
inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

inline bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A fresh folder under the system's temporary folder, removed with its contents
// when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  std::vector<std::string> list() const;  // sorted names of the top-level entries

 private:
  std::string path_;
};

// run_program with folder as the working folder (whatever options.working_dir says).
RunResult run_in(const TempDir& folder, const std::string& program,
                 const std::vector<std::string>& args, RunOptions options = {});

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
