// The command line of orvelt: orvex's switches with its own minimums and suffixes,
// and one usage text for every error.
#pragma once

#include "frontend/program_definition.h"
#include "transformer/transformer_switches.h"

namespace transformer {

// One input per run, no question before an overwrite, no sizes.
extern const Build kOrvelt;
extern const ProgramDefinition kOrveltProgram;

}  // namespace transformer
