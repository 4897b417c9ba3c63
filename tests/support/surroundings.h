// What the tests of the programs' surroundings share: the write errors, the answer to
// the overwrite question, a folder no file can be made in, and a run with the
// standard streams taken away.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch_mount.h"

namespace surroundings {

inline const std::string kWriteError = "Output file write error --- out of disk space?\n";
inline const std::string kTemporaryWriteError =
    "Write failed on temporary file --- out of disk space?\n";

// Standard input answers the question about an existing target.
inline RunOptions answering_yes() { return RunOptions().keys("y"); }

// A folder "ro" in dir that no file can be made in: read-only by its mode for other
// users, by a read-only mount for root (whom modes do not stop). error is 0 when
// neither can be had.
struct UnwritableFolder {
  std::unique_ptr<ScratchMount> mount;
  int error = 0;
  std::string error_text;
};

inline UnwritableFolder make_unwritable_folder(const TempDir& dir) {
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

// The shell redirections that take the standard streams away: standard error alone,
// and standard input with it, so that the first two files a program opens would get
// their numbers if it let them.
constexpr const char* kClosedStreams[] = {"2>&-", "0<&- 2>&-"};

// Runs program with the streams closed: a shell closes them and becomes the program.
inline RunResult run_without(const char* closed, const TempDir& dir, const std::string& program,
                             std::vector<std::string> args) {
  args.insert(args.begin(),
              {"-c", std::string("exec ") + closed + "; exec \"$0\" \"$@\"", program});
  return run_in(dir, "/bin/sh", args);
}

}  // namespace surroundings
