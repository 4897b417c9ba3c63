// The command line of orvane: input and output file names after the switches, a
// table of its own (-o is -optimize) and one usage text for every error.
#pragma once

#include "transformer/switch_table.h"

extern const SwitchTable kOrvaneSwitchTable;

int parse_orvane_switches(j_compress_ptr destination, int argc, char** argv, int last_done,
                          bool apply);

// Prints the whole usage text and ends the run with status 1.
[[noreturn]] void show_orvane_usage();
