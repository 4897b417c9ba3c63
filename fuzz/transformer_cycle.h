// What the transformer switch targets share: the files their command lines may
// name, and one cycle of a driver with a destination object whose library errors
// come back to the target.
#pragma once

#include <csetjmp>
#include <cstring>
#include <string>

#include "frontend/batch.h"
#include "frontend/console.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/program_run.h"
#include "transformer/transformer_switches.h"

// a.jpg exists (same-file and folder-target names), out/ is a writable folder
// target, and the scan scripts are one good and one bad.
constexpr WorkFolder::Entry kTransformerWorkFiles[] = {
    {"a.jpg", "not really a JPEG file\n"},
    {"out/", nullptr},
    {"scans.txt", "0 1 2: 0 0 0 0;\n0: 1 63 0 0;\n1: 1 63 0 0;\n2: 1 63 0 0;\n"},
    {"bad_scans.txt", "0 1 2: 0 0 0 0\n9: 1 x;\n"},
};

inline const std::string& transformer_work_folder() {
  return WorkFolder::get(kTransformerWorkFiles);
}

// A scan script is read only in the second parse and only from a plain name in the
// work folder: a path elsewhere could name a terminal or a pipe that never ends.
inline bool scan_script_is_local() {
  const char* path = transformer::run_state.switches.scan_script_path;
  return path == nullptr || std::strchr(path, '/') == nullptr;
}

// One cycle's work on destination: returns the input index it handled.
using Cycle = int (*)(j_compress_ptr destination, int argc, char** argv, int last_done);

struct CycleDestination {
  jpeg_compress_struct cinfo;
  FuzzErrorManager errors;
};

// Runs cycle on a fresh destination with the library's colour defaults, as after
// jpeg_copy_critical_parameters, through run_input as main does (a failure under
// -keepgoing ends only the input); -1 when the library ended it. RunEnded passes on.
inline int run_cycle(Cycle cycle, int argc, char** argv, int last_done) {
  static CycleDestination destination;  // outside the frame that setjmp saves
  destination.cinfo.err = fuzz_error_manager(&destination.errors);
  jpeg_create_compress(&destination.cinfo);
  struct Destroy {
    ~Destroy() { jpeg_destroy_compress(&destination.cinfo); }
  } destroy;
  destination.cinfo.in_color_space = JCS_YCbCr;
  destination.cinfo.input_components = 3;
  jpeg_set_defaults(&destination.cinfo);
  int file_index = -1;
  if (setjmp(destination.errors.escape) == 0) {
    file_index = run_input(
        last_done, [&](int done) { return cycle(&destination.cinfo, argc, argv, done); });
  }
  return file_index;
}
