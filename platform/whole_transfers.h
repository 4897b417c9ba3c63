// The platform files' one loop over read(2), write(2), pread(2) and pwrite(2): a call
// may move fewer bytes than asked, or be interrupted by a signal before it moves any.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

// Calls move(done, left), which returns what one such call for the left bytes after
// the first done returns, until size bytes have moved, past EINTR; stops early at an
// end of file or an error. Returns the bytes moved.
template <typename Move>
std::size_t transfer_whole(std::size_t size, Move move) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t moved = move(done, size - done);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) break;
    done += static_cast<std::size_t>(moved);
  }
  return done;
}
