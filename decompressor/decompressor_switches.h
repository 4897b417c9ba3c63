// The decompressor's command line: its switches, the state they set, and the walk
// that finds the next input name.
#pragma once

#include <string>

#include "decompressor/output_format.h"
#include "frontend/jpeg.h"
#include "frontend/run_state.h"

// Run-wide state; the parse resets output_format and output_name every time.
extern OutputFormat output_format;
extern std::string output_name;  // the -outfile value that applies; empty: none

// Walks argv from its start and returns the index of the first input name after
// last_done, or argc when there is none; every switch before it is applied to cinfo.
// With apply off the -map file is not read. Ends the program on a bad command line.
int parse_decompressor_switches(j_decompress_ptr cinfo, int argc, char** argv, int last_done,
                                bool apply);
