// The command line of orvex: its switch table and usage text over the shared walker.
#pragma once

#include "transformer/switch_table.h"

extern const SwitchTable kOrvexSwitchTable;

// The first input after last_done, or argc; fills transformer_switches.
int parse_transformer_switches(j_compress_ptr destination, int argc, char** argv, int last_done,
                               bool apply);

// Prints the usage lines of topic (kFullUsage, kUsageLineOnly or a section letter),
// pauses and ends the run with status 1.
[[noreturn]] void show_transformer_usage(char topic);
