// The command line of orvane: input and output file names after the switches, a
// table of its own (-o is -optimize) and one usage text for every error.
#pragma once

#include "frontend/program_definition.h"
#include "transformer/transformer_switches.h"

namespace transformer {

// One input and one output name per run; its files are opened by orvane itself.
extern const Build kOrvane;
extern const ProgramDefinition kOrvaneProgram;

}  // namespace transformer
