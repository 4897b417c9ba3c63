// The photos below a folder named on the command line (-recurse), and where each one
// lies below it, so that an output tree can mirror the input tree.
#pragma once

#include <string>
#include <vector>

// A photo's place below the folder named on the command line.
struct TreePlace {
  std::string root;      // the folder as named, ending in the separator
  std::string relative;  // the folders between root and the photo, each ending in it
};

// The files below root whose extension is one of extensions (a list ending in
// nullptr; any case), as paths that start with root, in the wildcard order, each
// folder's files before its subfolders. Entries whose names start with '.' (pending
// outputs among them) and links to folders are passed over.
std::vector<std::string> walk_photo_tree(const std::string& root, const char* const* extensions);

// The place of path, a file walk_photo_tree found below root.
TreePlace place_below(const std::string& root, const std::string& path);

// root as a folder's name ending in the separator.
std::string as_folder(const std::string& root);
