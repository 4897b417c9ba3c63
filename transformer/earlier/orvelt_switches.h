// The command line of orvelt: orvex's switches with its own minimums and suffixes,
// and one usage text for every error.
#pragma once

#include "transformer/switch_table.h"

extern const SwitchTable kOrveltSwitchTable;

int parse_orvelt_switches(j_compress_ptr destination, int argc, char** argv, int last_done,
                          bool apply);

// Prints the whole usage text and ends the run with status 1.
[[noreturn]] void show_orvelt_usage();
