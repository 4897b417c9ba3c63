// What a file replaced in place keeps: its owner, group, extended attributes (ACLs
// among them) and times; and what may not be replaced: a file of several names.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"

std::optional<FileTimes> file_times(std::FILE* file) {
  struct stat info {};
  if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileTimes{info.st_atim.tv_sec, info.st_atim.tv_nsec, info.st_mtim.tv_sec,
                   info.st_mtim.tv_nsec};
}

bool set_file_times(std::FILE* file, const FileTimes& times) {
  const timespec both[2] = {{static_cast<time_t>(times.access_seconds), times.access_nanoseconds},
                            {static_cast<time_t>(times.modification_seconds),
                             times.modification_nanoseconds}};
  return std::fflush(file) == 0 && ::futimens(::fileno(file), both) == 0;
}

unsigned link_count(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_nlink) : 0;
}

std::string resolved_path(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

namespace {

void copy_extended_attributes(const std::string& model, int fd) {
  ssize_t size = ::listxattr(model.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<std::size_t>(size));
  size = ::listxattr(model.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < size;) {
    const char* name = names.data() + at;
    at += static_cast<ssize_t>(std::char_traits<char>::length(name)) + 1;
    ssize_t length = ::getxattr(model.c_str(), name, nullptr, 0);
    if (length < 0) continue;
    std::vector<char> value(static_cast<std::size_t>(length));
    length = ::getxattr(model.c_str(), name, value.data(), value.size());
    // One the system refuses to set (another user's namespace) is left out.
    if (length >= 0) ::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(length), 0);
  }
}

}  // namespace

void copy_owner_and_attributes(const std::string& model, std::FILE* file) {
  struct stat info {};
  if (::stat(model.c_str(), &info) != 0) return;
  int fd = ::fileno(file);
  // Only root may give a file away; a user may still keep the group of their own.
  if (::fchown(fd, info.st_uid, info.st_gid) != 0 && ::fchown(fd, -1, info.st_gid) != 0) {
  }
  copy_extended_attributes(model, fd);
  // fchown cleared any set-id bits, and an ACL sets the group bits: the mode last.
  ::fchmod(fd, info.st_mode & 07777);
}

bool same_contents(const std::string& a, const std::string& b) {
  File first(std::fopen(a.c_str(), "rb")), second(std::fopen(b.c_str(), "rb"));
  if (!first || !second) return false;
  char x[65536], y[65536];
  for (;;) {
    std::size_t n = std::fread(x, 1, sizeof x, first.get());
    std::size_t m = std::fread(y, 1, sizeof y, second.get());
    if (n != m || std::char_traits<char>::compare(x, y, n) != 0) return false;
    if (n == 0) return !std::ferror(first.get()) && !std::ferror(second.get());
  }
}
