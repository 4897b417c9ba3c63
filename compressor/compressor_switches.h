// The compressor's command line: the switch parser, the usage text and the state
// the switches leave for the batch driver.
#pragma once

#include <optional>
#include <string>

#include "frontend/jpeg.h"
#include "frontend/run_state.h"

// Usage topics besides the letters of the switch table.
constexpr char kFullUsage = 0;    // heading lines and every switch line
constexpr char kSwitchLines = 1;  // every switch line, no heading

// State that outlives one parse; the driver reads and completes it.
struct CompressorRunState {
  std::optional<std::string> output_name;  // the -outfile value, then the built path
  bool force_targa = false;                // -targa seen in this parse
};

extern CompressorRunState compressor_run;

// Returns the index of the first input name after last_done, or argc when none
// follows. Writes the codec settings of the switches into cinfo; with apply set it
// also installs quality, tables, sampling, progression and the scan script. Ends
// the run through the usage text on any command-line fault.
int parse_compressor_switches(j_compress_ptr cinfo, int argc, char** argv, int last_done,
                              bool apply);

// Prints the usage lines of topic (kFullUsage, kSwitchLines or a topic letter),
// pauses and ends the run with status 1.
[[noreturn]] void print_compressor_usage(char topic);
