/*
 * Splits paths by position, without touching the disk, and compares them with letters folded.
 * DSN_Analyse joins split_path to the long-name rule, which writes to shared_run, while
 * with_extension rests on name_extension_point.
 */
#include "frontend/file_names.h"

#include "frontend/letter_case.h"
#include "frontend/run_state.h"
#include "platform/platform.h"

PathParts split_path(const std::string& path) {
  PathParts parts{0, path.size(), path.size(), 0};
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Dots in folder names count here, unlike in name_extension_point: with '/' as separator,
    // "a.b/c" gives extension_point 1 and name_start 4.
    if (path[i] == '.') parts.extension_point = i;
    if (path[i] == kFolderSeparator) parts.name_start = i + 1;
  }
  if (!path.empty()) parts.last_char = path.back();
  return parts;
}

PathParts DSN_Analyse(const std::string& path) {
  update_name_separator(path);
  return split_path(path);
}

void update_name_separator(const std::string& path) {
  if (path.size() > 25) shared_run.name_separator = "\n    ";
}

std::size_t name_extension_point(const std::string& path) {
  std::size_t separator = path.rfind(kFolderSeparator);
  std::size_t name_start = separator == std::string::npos ? 0 : separator + 1;
  std::size_t dot = path.rfind('.');
  // The second test covers both a dot in a folder name and one that opens the file name.
  if (dot == std::string::npos || dot <= name_start) return path.size();
  return dot;
}

std::string with_extension(const std::string& path, const char* extension) {
  return path.substr(0, name_extension_point(path)) + extension;
}

bool same_text_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_letter(a[i]) != fold_letter(b[i])) return false;
  }
  return true;
}
