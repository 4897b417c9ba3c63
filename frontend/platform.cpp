// Placeholder POSIX layer: plain byte reads, no wildcard expansion yet.
#include "frontend/platform.h"

#include <sys/stat.h>
#include <unistd.h>

int read_key() {
  unsigned char byte;
  return ::read(0, &byte, 1) == 1 ? byte : -1;
}

std::vector<std::string> expand_wildcards(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

ArgumentList::ArgumentList(int argc, char** argv) : strings_(expand_wildcards(argc, argv)) {
  for (std::string& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

bool is_same_file(const std::string& input_path, const std::string& output_path) {
  struct stat in {}, out {};
  if (::stat(input_path.c_str(), &in) != 0 || ::stat(output_path.c_str(), &out) != 0) return false;
  return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

bool folder_is_writable(const std::string& folder) { return ::access(folder.c_str(), W_OK) == 0; }
