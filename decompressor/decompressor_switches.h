// The decompressor's command line: the record its switches fill, and the parse that
// finds the next input name.
#pragma once

#include <vector>

#include "codec/jpeg.h"
#include "decompressor/output_format.h"
#include "frontend/switch_table.h"

namespace decompressor {

// What the switches of one parse chose; every parse starts it afresh.
struct DecompressorSwitches {
  CommonSwitches common;  // the output target and -existing, for the front end
  OutputFormat output_format = OutputFormat::Bmp;
};

// Walks argv from its start and returns the index of the first input name after
// last_done, or argc when there is none, with the switches before it in switches;
// every switch before it is applied to cinfo. With apply off the -map file is not
// read. Ends the program on a bad command line.
int parse_decompressor_switches(j_decompress_ptr cinfo, DecompressorSwitches* switches, int argc,
                                char** argv, int last_done, bool apply);

// What each argument is to every parse (argument_roles).
std::vector<ArgumentRole> roles_of_arguments(int argc, char** argv);

}  // namespace decompressor
