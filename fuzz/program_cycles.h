// The switch targets' way through a program: the fuzz input is its command line, and
// the program's own batch cycle (run_inputs) runs over it in a fresh folder holding
// the files the target's seeds and dictionary name, so that every input is read,
// named, checked, asked about (standard input is empty) and written as in a real run.
// Early ends come back as RunEnded.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/batch.h"
#include "frontend/console.h"
#include "fuzz/program_run.h"

// A file of the fresh folder ("name/" is a folder).
struct ScratchEntry {
  std::string name;
  std::string contents;
};

// A folder of its own under the temporary folder, current for its lifetime and then
// removed with everything the run wrote into it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::vector<ScratchEntry>& entries) : path_(make()), inside_(path_) {
    for (const ScratchEntry& entry : entries) {
      if (entry.name.back() == '/') {
        std::filesystem::create_directory(entry.name);
        continue;
      }
      std::FILE* file = std::fopen(entry.name.c_str(), "wb");
      if (file == nullptr) std::abort();
      std::fwrite(entry.contents.data(), 1, entry.contents.size(), file);
      std::fclose(file);
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  static std::string make() {
    const char* root = std::getenv("TMPDIR");
    std::string templ = std::string(root != nullptr && root[0] != '\0' ? root : "/tmp") +
                        "/fuzz_run_XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    return templ;
  }

  std::string path_;
  InFolder inside_;
};

// Whether every argument stays inside the fresh folder and the process: no path but
// the folder target "out/" (a fraction such as -scale's "1/2" names nothing), since a
// path elsewhere could name a terminal, a pipe that never ends, or a file of the
// machine's, and -recurse would walk "/" or ".." whole; and no -jobs, whose workers
// would be forks of the fuzzer.
inline bool stays_in_folder(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.size() > 1 && arg[0] == '-' && (arg[1] == 'j' || arg[1] == 'J')) return false;
    if (arg == "..") return false;
    if (arg.find('/') == std::string::npos || arg == "out/") continue;
    bool fraction = arg[0] >= '0' && arg[0] <= '9' &&
                    arg.find_first_not_of("0123456789/") == std::string::npos;
    if (!fraction) return false;
  }
  return true;
}

// Runs program, as name, over the command line that data holds, in a fresh folder of
// entries.
inline void fuzz_program_cycles(const ProgramDefinition& program, const char* name,
                                const std::uint8_t* data, std::size_t size,
                                const std::vector<ScratchEntry>& entries) {
  prepare_program_run();
  shared_run.reset();
  start_program(program.kind, name, program.fallback_name);
  FuzzArguments arguments(name, data, size);
  int argc = arguments.argc();
  if (argc < 2 || !stays_in_folder(argc, arguments.argv())) return;  // main shows the usage
  ScratchFolder folder(entries);
  try {
    run_inputs(program, argc, arguments.argv());
  } catch (const RunEnded&) {
  }
}
