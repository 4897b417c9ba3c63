// Support for targets that run a program's own code in-process: its early ends
// come back to the target, its pause and prompt never wait, the fuzz input becomes
// its command line, and the files it names are looked up in a folder of its own.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/console.h"
#include "frontend/run_end.h"
#include "frontend/run_state.h"

// What end_run turns into inside a target. A throw, not a longjmp: the frames it
// leaves hold strings and open files, and their destructors must run.
struct RunEnded {
  int status;
};

[[noreturn]] inline void throw_run_ended(int status) { throw RunEnded{status}; }

// Once per process: early ends throw RunEnded, and standard input is empty, so a
// pause or an overwrite prompt reads end of input at once.
inline void prepare_program_run() {
  static const bool prepared = [] {
    set_run_end_hook(throw_run_ended);
    if (std::freopen("/dev/null", "rb", stdin) == nullptr) std::abort();
    return true;
  }();
  (void)prepared;
}

// The fuzz input as a command line after argv[0]: one argument per line ('\n'
// ends a line; a last line feed ends the last argument). Each argument is its own
// exact-size allocation, so a read past its terminator is caught.
class FuzzArguments {
 public:
  FuzzArguments(const char* program, const std::uint8_t* data, std::size_t size) {
    add(program, std::strlen(program));
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
      if (data[i] != '\n') continue;
      add(reinterpret_cast<const char*>(data) + start, i - start);
      start = i + 1;
    }
    if (start < size) add(reinterpret_cast<const char*>(data) + start, size - start);
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  char** argv() { return pointers_.data(); }

 private:
  void add(const char* text, std::size_t length) {
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    pointers_.push_back(copy.get());
    storage_.push_back(std::move(copy));
  }
  std::vector<std::unique_ptr<char[]>> storage_;
  std::vector<char*> pointers_;
};

// A folder made once per process under the temporary folder, holding the files
// the target's seeds and dictionary name; removed at exit.
class WorkFolder {
 public:
  struct Entry {
    const char* name;      // a name ending in '/' is a folder
    const char* contents;  // for a file
  };

  template <std::size_t N>
  static const std::string& get(const Entry (&entries)[N]) {
    static const std::string path = make(entries, N);
    return path;
  }

 private:
  static std::string make(const Entry* entries, std::size_t count) {
    std::string templ = std::string(temp_root()) + "/fuzz_work_XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    static std::vector<std::string> made;  // removed in reverse order at exit
    made.push_back(templ);
    for (std::size_t i = 0; i < count; ++i) {
      std::string path = templ + "/" + entries[i].name;
      if (path.back() == '/') {
        path.pop_back();
        if (::mkdir(path.c_str(), 0755) != 0) std::abort();
      } else {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) std::abort();
        std::fputs(entries[i].contents, file);
        std::fclose(file);
      }
      made.push_back(path);
    }
    std::atexit([] {
      for (auto it = made.rbegin(); it != made.rend(); ++it) ::remove(it->c_str());
    });
    return templ;
  }
  static const char* temp_root() {
    const char* root = std::getenv("TMPDIR");
    return root != nullptr && root[0] != '\0' ? root : "/tmp";
  }
};

// Makes folder the current folder for its lifetime, so that the relative names of
// a command line find the work folder's files, and the fuzzer's own relative paths
// still work between inputs.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : previous_(::open(".", O_RDONLY | O_DIRECTORY)) {
    if (previous_ < 0 || ::chdir(folder.c_str()) != 0) std::abort();
  }
  ~InFolder() {
    if (::fchdir(previous_) != 0) std::abort();
    ::close(previous_);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  int previous_;
};
