// The command line of orvex: its switch table and usage text.
#pragma once

#include "transformer/transformer_switches.h"

namespace transformer {

extern const Build kOrvex;

}  // namespace transformer
