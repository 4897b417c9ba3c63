#include "frontend/pending_output.h"

#include <cerrno>
#include <optional>
#include <utility>

#include "platform/platform.h"
#include "frontend/run_state.h"

namespace {

// A file name holds 255 bytes on the usual file systems; the leading '.', the tail
// and ".part" take up to 25 of them.
constexpr std::size_t kLongestKeptName = 200;

// Names that files of killed runs left behind are passed over, but not forever.
constexpr unsigned kCreationAttempts = 100;

std::string kept_part_of(const std::string& name) {
  if (name.size() <= kLongestKeptName) return name;
  std::size_t end = kLongestKeptName;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;  // whole characters
  return name.substr(0, end);
}

}  // namespace

std::string pending_name(const std::string& path, unsigned attempt) {
  std::size_t name_start = path.rfind(kFolderSeparator);
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  return path.substr(0, name_start) + "." + kept_part_of(path.substr(name_start)) + "." +
         unique_name_tail(attempt) + ".part";
}

PendingOutput::PendingOutput(const std::string& path, int new_mode, bool replaces_input)
    : path_(path) {
  std::optional<OutputTarget> target = examine_output(path, replaces_input);
  if (!target) return;
  in_place_ = target->in_place;
  if (in_place_) {
    stream_ = std::fopen(path.c_str(), "wb");
    return;
  }
  for (unsigned tries = 0; tries < kCreationAttempts; ++tries) {
    std::string candidate = pending_name(path, shared_run.pending_names++);
    stream_ = create_pending_file(candidate, target->kept_permissions, new_mode);
    if (stream_ != nullptr) {
      pending_path_ = candidate;
      return;
    }
    if (errno != EEXIST) return;
  }
}

bool PendingOutput::commit(bool replace) {
  if (stream_ == nullptr) {
    errno = EBADF;
    return false;
  }
  std::FILE* file = stream_;
  stream_ = nullptr;
  bool sync = shared_run.sync_outputs && !in_place_;
  bool whole = close_written_file(file, sync);
  if (!in_place_) {
    std::string pending = std::move(pending_path_);
    pending_path_.clear();
    if (!whole) remove_pending_file(pending);
    whole = whole && rename_pending_file(pending, path_, sync, replace);
  }
  return whole;
}

void PendingOutput::abandon() {
  if (stream_ == nullptr) return;
  std::fclose(stream_);
  stream_ = nullptr;
  if (!in_place_) {
    remove_pending_file(pending_path_);
    pending_path_.clear();
  }
}
