// The per-file job of orvex and orvelt.
#pragma once

#include "transformer/transformer_switches.h"

namespace transformer {

// Transforms the first input after last_done with every switch before it, as build
// says, and returns its index. A "no" at the prompt or -existing skip skips the file;
// every error ends the run, or under -keepgoing the file (InputFailed). Library
// warnings make the run fall short (shared_run.fell_short).
int transform_one_file(const Build& build, int argc, char** argv, int last_done);

}  // namespace transformer
