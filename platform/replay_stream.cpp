// A stream that hands back bytes already read from another, without seeking: how a
// signature read from a pipe reaches the reader of its format.
#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace {

struct Replay {
  std::FILE* file;
  std::vector<unsigned char> head;
  off64_t position;  // in the replayed stream, which starts where file stood before head
  off64_t origin;    // file's position before head was read; -1 when it cannot seek
};

ssize_t read_replay(void* cookie, char* buffer, size_t size) {
  Replay* replay = static_cast<Replay*>(cookie);
  size_t given = 0;
  if (replay->position < static_cast<off64_t>(replay->head.size())) {
    given = std::min(size, replay->head.size() - static_cast<size_t>(replay->position));
    std::memcpy(buffer, replay->head.data() + replay->position, given);
  }
  size_t read = given < size ? std::fread(buffer + given, 1, size - given, replay->file) : 0;
  if (read == 0 && given == 0 && std::ferror(replay->file)) return -1;
  replay->position += static_cast<off64_t>(given + read);
  return static_cast<ssize_t>(given + read);
}

// Only a file that can seek can be seeked; the replayed bytes are its first ones.
int seek_replay(void* cookie, off64_t* offset, int whence) {
  Replay* replay = static_cast<Replay*>(cookie);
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
  off64_t head_end = static_cast<off64_t>(replay->head.size());
  if (target < 0 || fseeko64(replay->file, replay->origin + std::max(target, head_end), SEEK_SET) != 0)
    return -1;
  replay->position = target;
  *offset = target;
  return 0;
}

int close_replay(void* cookie) {
  delete static_cast<Replay*>(cookie);
  return 0;
}

}  // namespace

std::FILE* open_replay_stream(std::FILE* file, const unsigned char* head, std::size_t length) {
  off64_t here = ftello64(file);
  auto* replay = new Replay{file, std::vector<unsigned char>(head, head + length), 0,
                            here < 0 ? -1 : here - static_cast<off64_t>(length)};
  std::FILE* stream =
      fopencookie(replay, "rb", cookie_io_functions_t{read_replay, nullptr, seek_replay, close_replay});
  if (stream == nullptr) delete replay;
  return stream;
}
