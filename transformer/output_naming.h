// Output paths of the transformer builds: derived from the input name, the
// -outfile target and the suffix, and refused when they would overwrite the input.
#pragma once

#include <string>

#include "transformer/transformer_switches.h"

namespace transformer {

// The output path for input under target (the -outfile value in force; nullptr:
// none) and switches: a file target as given; a folder target (ending in '/') with
// the input's name and, when a tail is given, the tail over the extension; else the
// input with the tail or default suffix over its extension. Sets or clears
// shared_run.output_is_folder. An unwritable folder ends the run.
std::string derive_output_path(const std::string& input, const char* target,
                               const TransformerSwitches& switches);

// Ends the run (after the pause, where the program has one) when output names the
// input: the same text with letters A-Z folded, or the same existing file.
void refuse_same_input_and_output(const std::string& input, const std::string& output);

// The line announcing a file, after any progress line.
void announce_transform(const std::string& input, const std::string& output);

}  // namespace transformer
