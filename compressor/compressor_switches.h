// The compressor's command line: its run record, which the switches fill for the
// batch driver, and the switch parser.
#pragma once

#include <vector>

#include "codec/jpeg.h"

namespace compressor {

// What the switches of the last parse chose; every parse starts it afresh. The
// output target is the front end's (shared_run.output_target).
struct RunState {
  bool force_targa = false;  // read the input as Targa whatever its first byte
  bool trellis = false;      // quantise by rate-distortion (compressor/trellis/)
  // What the parse with apply installs after the switches, in the library's order.
  int quality = 75;
  int table_scale = 100;  // percent applied to -qtables tables
  bool force_baseline = false;
  bool simple_progressive = false;
  const char* table_file = nullptr;
  const char* table_slots = nullptr;
  const char* sampling = nullptr;
  const char* scan_file = nullptr;

  void reset();
};

extern RunState run_state;

// Returns the index of the first input name after last_done, or argc when none
// follows. Writes the codec settings of the switches into cinfo; with apply set it
// also installs quality, tables, sampling, progression and the scan script. Ends
// the run through the usage text on any command-line fault.
int parse_compressor_switches(j_compress_ptr cinfo, int argc, char** argv, int last_done,
                              bool apply);

// The indexes of the input names after index, as later parses will find them.
std::vector<int> later_inputs(int argc, char** argv, int index);

}  // namespace compressor
