// An output's name, derived from its input's as the program's switches say: the
// -outfile target itself, the input's name in a folder target, or the input with a
// suffix over its extension.
#pragma once

#include <string>

#include "frontend/photo_tree.h"

// How a program names its outputs.
struct OutputRule {
  const char* suffix;     // written over the name's extension; nullptr: the name kept
  bool suffix_in_folder;  // a name put into a folder target takes the suffix too
  // The long-name rule also reads the input's own path when a folder target holds
  // the output, not only the target and the composed path.
  bool input_read_in_folder;
  bool empty_target_is_none;  // an -outfile value "" names no output
  const char* named_output;   // the output named on the command line itself; nullptr: none
  bool replaces_input;        // -inplace: the output is the file the input names
};

// What naming gave: the path, or a folder target that cannot be written to.
struct OutputName {
  std::string path;     // empty when the folder was refused
  std::string folder;   // the folder target as typed, when the output goes into one
  int folder_error;     // errno of the folder's failed write test; 0: none
};

// The output of input under target (the -outfile value in force; nullptr: none) and
// rule: the file input names, links followed (replaces_input); the named output; a
// file target as given; a folder target (ending in '/') with the input's file name,
// below it at the input's place in its tree when it has one (place: the folders made
// as needed, each with the bits of its source folder); else the input. Every path
// read counts for the long-name rule (DSN_Analyse).
OutputName name_output(const std::string& input, const char* target, const OutputRule& rule,
                       const TreePlace* place = nullptr);
