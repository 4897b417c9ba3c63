// The files the transformer targets' command lines may name: a.jpg and g.jpg are
// small JPEG files (colour with a comment, and gray), out/ is a writable folder
// target, and the scan scripts are one good and one bad.
#pragma once

#include <string>
#include <vector>

#include "fuzz/program_cycles.h"
#include "tests/support/jpeg_maker.h"

inline const std::vector<ScratchEntry>& transformer_files() {
  static const std::vector<ScratchEntry> entries = [] {
    FixtureImage colour;
    colour.width = 24;
    colour.height = 16;
    colour.comments = {"a comment"};
    FixtureImage gray;
    gray.components = 1;
    return std::vector<ScratchEntry>{
        {"a.jpg", make_jpeg(colour)},
        {"g.jpg", make_jpeg(gray)},
        {"out/", ""},
        {"scans.txt", "0 1 2: 0 0 0 0;\n0: 1 63 0 0;\n1: 1 63 0 0;\n2: 1 63 0 0;\n"},
        {"bad_scans.txt", "0 1 2: 0 0 0 0\n9: 1 x;\n"},
    };
  }();
  return entries;
}
