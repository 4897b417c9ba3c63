// One output from its creation to its commit. A file is written under a temporary
// name beside its own (".photo.jpg.<tail>.part") and takes its name only once the
// last byte is written and the file closed without error, so the name holds either
// the whole new file or what it held before. Abandoned (no commit: an error, a skip,
// the run ending through exit or a termination signal), the temporary file is
// removed. A device or a FIFO is written in place, as a stream can only be.
#pragma once

#include <cstdio>
#include <string>

// The mode of a new output that takes its mode from no input.
constexpr int kNewFileMode = 0666;

class PendingOutput {
 public:
  // Opens the output for path, a new file with new_mode under the umask (the mode of
  // a file it replaces is kept); stream() is nullptr, with errno set, when it cannot
  // (a folder, a folder without write access, no such folder, a file protected from
  // writing unless it replaces_input in place).
  explicit PendingOutput(const std::string& path, int new_mode = kNewFileMode,
                         bool replaces_input = false);
  ~PendingOutput() { abandon(); }
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  std::FILE* stream() const { return stream_; }
  bool in_place() const { return in_place_; }
  // The temporary name; empty for an output written in place.
  const std::string& pending_path() const { return pending_path_; }

  // Flushes and closes the stream and gives the file its name (forced to the disk
  // first when shared_run.sync_outputs is set); without replace, only while nothing
  // has that name (errno EEXIST otherwise). False with errno set when a write, the close or the rename failed: the
  // output is then abandoned and what had the name before is left as it was.
  bool commit(bool replace = true);

  // Flushes what the stream holds to the pending file; false when a write fails.
  bool flush() { return stream_ != nullptr && std::fflush(stream_) == 0; }

  // Closes the stream and removes the temporary file; nothing once committed.
  void abandon();

 private:
  std::string path_;
  std::string pending_path_;
  bool in_place_ = false;
  std::FILE* stream_ = nullptr;
};

// The temporary name of an output at path for one attempt: in path's folder, a
// leading '.', the output's name (cut short where a long one would make the name too
// long), the unique tail and ".part", which no "*.jpg" pattern matches.
std::string pending_name(const std::string& path, unsigned attempt);
