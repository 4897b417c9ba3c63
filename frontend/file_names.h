// Paths as the programs read them: split at the last folder separator and the
// extension's '.', compared as the desktop console compares names, and the long-name
// rule of the console's file lines.
#pragma once

#include <cstddef>
#include <string>

struct PathParts {
  std::size_t name_start;       // first character after the last folder separator
  std::size_t extension_point;  // last '.', or length when there is none
  std::size_t length;
  char last_char;               // 0 for an empty string
};

// Splits path at its last folder separator and its last '.'.
PathParts split_path(const std::string& path);

// The classic analysis of a path the programs name: split_path, and the long-name
// rule (update_name_separator) for it.
PathParts DSN_Analyse(const std::string& path);

// The long-name rule: once a path longer than 25 characters has been named, every
// later file line puts its second name on a line of its own (name_separator).
void update_name_separator(const std::string& path);

// Where path's extension begins: the last '.' after the last folder separator,
// unless that '.' is the name's first character (".profile" has no extension);
// path.size() when the name has none. A '.' in a folder name never moves an output
// out of its folder.
std::size_t name_extension_point(const std::string& path);

// path with extension written over its file name's extension (name_extension_point),
// or appended when it has none.
std::string with_extension(const std::string& path, const char* extension);

// Text comparison with letters A to Z folded, as the same-name checks use it.
bool same_text_ignoring_case(const std::string& a, const std::string& b);
