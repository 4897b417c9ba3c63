// The console's two waits for a key, the pause and the overwrite question, and what
// may answer them.
#pragma once

#include <cstdio>
#include <string>

#include "frontend/run_state.h"

// Notes an input file of the run: when it is the standard input itself (/dev/stdin),
// its bytes are an image's, not keys, and from now on the prompt and the pause read
// none, as at the end of input.
void note_input_stream(std::FILE* input);

// Prints the program's pause line and waits for one key (returns at once at end
// of input); nothing once the run is unattended (-quiet, -existing or -keepgoing
// has been read).
void wait_for_key();

// Prints the text for errno; orvex then waits for a key.
void FileErrorMsg();

// True to write path, false to skip it. Asks only when something an output would
// replace exists at path (output_exists: a link or a FIFO too); "a" sets the
// overwrite policy to OverwriteAll; "e", Ctrl+C or end of input end the run with status 1.
bool confirm_overwrite(const std::string& path);

// True to write path, as existing says for something already there (output_exists):
// replace it, keep it (with the line "<program>: <path> exists, left as it is",
// unless quiet) or ask (confirm_overwrite). Ask replaces in a program that never asks
// (program_asks false) and after "a" at the prompt; it keeps the output in a worker
// of -jobs (shared_run.no_questions).
bool may_write_output(const std::string& path, ExistingOutput existing, bool program_asks);
