// Folders as a walk of a photo tree reads them and an output tree makes them.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/platform.h"

std::vector<FolderEntry> list_folder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path =
        folder.back() == kFolderSeparator ? folder + name : folder + kFolderSeparator + name;
    struct stat own {}, target {};
    if (::lstat(path.c_str(), &own) != 0) continue;
    // A link to a folder is not followed: a tree must not walk into itself or out of
    // itself. A link to a photo is the photo.
    bool is_folder = S_ISDIR(own.st_mode);
    bool is_file = S_ISREG(own.st_mode) ||
                   (S_ISLNK(own.st_mode) && ::stat(path.c_str(), &target) == 0 &&
                    S_ISREG(target.st_mode));
    entries.push_back({name, is_folder, is_file});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
    return in_wildcard_order(a.name, b.name);
  });
  return entries;
}

bool names_folder_itself(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool make_folder_like(const std::string& folder, const std::string& model) {
  struct stat info {};
  mode_t mode = ::stat(model.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0777;
  if (::mkdir(folder.c_str(), mode) == 0) {
    // The umask must not narrow the source folder's bits.
    ::chmod(folder.c_str(), mode);
    return true;
  }
  return errno == EEXIST && names_folder_itself(folder);
}
