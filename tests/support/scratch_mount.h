// Small file systems a test mounts for itself: a full one, or a read-only one. Only
// root may mount (and only where the container allows it); elsewhere mounted() is
// false and the test skips itself.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

class ScratchMount {
 public:
  // A tmpfs of 16 KiB over folder (made here), with mount flags such as MS_RDONLY.
  ScratchMount(const std::string& folder, unsigned long flags)
      : folder_(folder),
        mounted_(::mkdir(folder.c_str(), 0755) == 0 &&
                 ::mount("tmpfs", folder.c_str(), "tmpfs", flags, "size=16k") == 0) {}
  ~ScratchMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  bool mounted() const { return mounted_; }

  // Writes a file until the file system refuses more; false when it cannot start.
  bool fill() const {
    std::FILE* file = std::fopen((folder_ + "/fill").c_str(), "wb");
    if (file == nullptr) return false;
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
    }
    std::fclose(file);
    return true;
  }

 private:
  std::string folder_;
  bool mounted_;
};
