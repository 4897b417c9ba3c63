// The command line of orvane: input and output file names after the switches, a
// table of its own (-o is -optimize) and one usage text for every error.
#pragma once

#include "transformer/transformer_switches.h"

namespace transformer {

extern const Build kOrvane;

}  // namespace transformer
