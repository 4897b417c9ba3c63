// The command line of orvex: its switch table and usage text.
#pragma once

#include "transformer/transformer_switches.h"

namespace transformer {

// Every input of a run, asking before an overwrite and reporting the sizes.
extern const Build kOrvex;

}  // namespace transformer
