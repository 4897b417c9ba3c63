#include "frontend/photo_tree.h"

#include "frontend/file_names.h"
#include "platform/platform.h"

namespace {

bool has_extension_of(const std::string& name, const char* const* extensions) {
  std::size_t dot = name_extension_point(name);
  if (dot == name.size()) return false;
  for (const char* const* extension = extensions; *extension != nullptr; ++extension) {
    if (same_text_ignoring_case(name.substr(dot), *extension)) return true;
  }
  return false;
}

void walk_folder(const std::string& folder, const char* const* extensions,
                 std::vector<std::string>* files) {
  std::vector<std::string> subfolders;
  for (const FolderEntry& entry : list_folder(folder)) {
    if (entry.name[0] == '.') continue;
    if (entry.is_folder) subfolders.push_back(folder + entry.name + kFolderSeparator);
    if (entry.is_file && has_extension_of(entry.name, extensions)) files->push_back(folder + entry.name);
  }
  for (const std::string& subfolder : subfolders) walk_folder(subfolder, extensions, files);
}

}  // namespace

std::string as_folder(const std::string& root) {
  return !root.empty() && root.back() == kFolderSeparator ? root : root + kFolderSeparator;
}

std::vector<std::string> walk_photo_tree(const std::string& root, const char* const* extensions) {
  std::vector<std::string> files;
  walk_folder(as_folder(root), extensions, &files);
  return files;
}

TreePlace place_below(const std::string& root, const std::string& path) {
  const std::string folder = as_folder(root);
  std::size_t name_start = split_path(path).name_start;
  return {folder, path.substr(folder.size(), name_start - folder.size())};
}
