// orvex: its switch table and usage text, and the program they make.
#pragma once

#include "frontend/program_definition.h"
#include "transformer/transformer_switches.h"

namespace transformer {

// Every input of a run, asking before an overwrite and reporting the sizes.
extern const Build kOrvex;
extern const ProgramDefinition kOrvexProgram;

}  // namespace transformer
