// The decompressor's command line: its run record, which its switches fill, and
// the parse that finds the next input name.
#pragma once

#include <vector>

#include "decompressor/output_format.h"
#include "codec/jpeg.h"

namespace decompressor {

// What the switches of the last parse chose; every parse starts it afresh. The
// output target is the front end's (shared_run.output_target).
struct RunState {
  OutputFormat output_format = OutputFormat::Bmp;

  void reset();
};

extern RunState run_state;

// Walks argv from its start and returns the index of the first input name after
// last_done, or argc when there is none; every switch before it is applied to cinfo.
// With apply off the -map file is not read. Ends the program on a bad command line.
int parse_decompressor_switches(j_decompress_ptr cinfo, int argc, char** argv, int last_done,
                                bool apply);

// The indexes of the input names after index, as later parses will find them.
std::vector<int> later_inputs(int argc, char** argv, int index);

}  // namespace decompressor
