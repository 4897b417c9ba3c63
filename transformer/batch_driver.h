// The per-file driver of orvex.
#pragma once

// Transforms the first input after last_done with every switch before it and
// returns its index. Ends the run on any error.
int transform_one_file(int argc, char** argv, int last_done);

// True once any file of the run made the library warn.
bool run_had_codec_warnings();
