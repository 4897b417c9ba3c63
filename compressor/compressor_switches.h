// The compressor's command line: the record its switches fill, and the parser.
#pragma once

#include <vector>

#include "codec/jpeg.h"
#include "frontend/switch_table.h"

namespace compressor {

// What the switches of one parse chose; every parse starts it afresh.
struct CompressorSwitches {
  CommonSwitches common;     // the output target and -existing, for the front end
  bool force_targa = false;  // read the input as Targa whatever its first byte
  bool trellis = false;      // quantise by rate-distortion (compressor/trellis/)
  bool dct_given = false;    // -dct was said, which -trellis ignores with a note
  // What the parse with apply installs after the switches, in the library's order.
  int quality = 75;
  int table_scale = 100;  // percent applied to -qtables tables
  bool force_baseline = false;
  bool simple_progressive = false;
  const char* table_file = nullptr;
  const char* table_slots = nullptr;
  const char* sampling = nullptr;
  const char* scan_file = nullptr;
};

// Returns the index of the first input name after last_done, or argc when none
// follows, with the switches before it in switches. Writes the codec settings of the
// switches into cinfo; with apply set it also installs quality, tables, sampling,
// progression and the scan script. Ends the run through the usage text on any
// command-line fault.
int parse_compressor_switches(j_compress_ptr cinfo, CompressorSwitches* switches, int argc,
                              char** argv, int last_done, bool apply);

// What each argument is to every parse (argument_roles).
std::vector<ArgumentRole> roles_of_arguments(int argc, char** argv);

}  // namespace compressor
