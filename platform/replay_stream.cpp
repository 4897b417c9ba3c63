// A stream that hands back bytes already read from another, without seeking: how a
// signature read from a pipe reaches the reader of its format.
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace {

ssize_t read_replay(void* cookie, char* buffer, size_t size) {
  ReplaySource* replay = static_cast<ReplaySource*>(cookie);
  size_t given = 0;
  if (replay->position < static_cast<off64_t>(replay->head_length)) {
    given = std::min(size, replay->head_length - static_cast<size_t>(replay->position));
    std::memcpy(buffer, replay->head + replay->position, given);
  }
  size_t read = given < size ? std::fread(buffer + given, 1, size - given, replay->file) : 0;
  if (read == 0 && given == 0 && std::ferror(replay->file)) return -1;
  replay->position += static_cast<off64_t>(given + read);
  return static_cast<ssize_t>(given + read);
}

// Only a file that can seek can be seeked; the replayed bytes are its first ones.
int seek_replay(void* cookie, off64_t* offset, int whence) {
  ReplaySource* replay = static_cast<ReplaySource*>(cookie);
  if (whence == SEEK_CUR && *offset == 0) {
    *offset = replay->position;
    return 0;
  }
  if (replay->origin < 0) {
    errno = ESPIPE;
    return -1;
  }
  off64_t target = *offset;
  if (whence == SEEK_CUR) target += replay->position;
  if (whence == SEEK_END) {
    if (fseeko64(replay->file, 0, SEEK_END) != 0) return -1;
    target += ftello64(replay->file) - replay->origin;
  }
  off64_t head_end = static_cast<off64_t>(replay->head_length);
  if (target < 0 || fseeko64(replay->file, replay->origin + std::max(target, head_end), SEEK_SET) != 0)
    return -1;
  replay->position = target;
  *offset = target;
  return 0;
}

// The source is its owner's.
int close_replay(void*) { return 0; }

}  // namespace

std::FILE* open_replay_stream(std::FILE* file, const unsigned char* head, std::size_t length,
                              ReplaySource* source) {
  if (length > sizeof source->head) length = sizeof source->head;
  off64_t here = ftello64(file);
  source->file = file;
  std::memcpy(source->head, head, length);
  source->head_length = length;
  source->position = 0;
  source->origin = here < 0 ? -1 : here - static_cast<off64_t>(length);
  return fopencookie(source, "rb",
                     cookie_io_functions_t{read_replay, nullptr, seek_replay, close_replay});
}
