// The start every earlier build shares: one input per run, its switches read from
// the start of the command line.
#pragma once

#include "frontend/console.h"
#include "frontend/platform.h"
#include "transformer/transcode.h"

namespace transformer {

// Records the program, creates the codecs and runs build's first parse over all of
// arguments; returns the index of the first file name (argc when none).
int start_single_file_run(ProgramKind kind, const char* fallback, ArgumentList& arguments,
                          CodecPair* codecs, const Build& build);

}  // namespace transformer
