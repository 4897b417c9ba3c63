// The extension of a path for output naming: it belongs to the file-name part only,
// so a '.' in a folder name never moves an output out of its folder.
#pragma once

#include <cstddef>
#include <string>

// Where path's extension begins: the last '.' after the last folder separator,
// unless that '.' is the name's first character (".profile" has no extension);
// path.size() when the name has none.
std::size_t name_extension_point(const std::string& path);
