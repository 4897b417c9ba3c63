// The console lines every program shares: the program's name, and the lines that
// follow each file through a run.
#pragma once

#include <string>

#include "frontend/run_state.h"

// Records the running program in shared_run: its console variant and its name
// (argv0, or fallback when argv0 is missing or empty).
void start_program(ProgramKind kind, const char* argv0, const char* fallback);

// Prints one of the lines that follow each file through a run (printf format), on
// the error stream, flushed; nothing when the run is quiet.
void print_file_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The compiler's build date laid out as YYYY-MMM-DD, for the debug banners.
std::string build_date();
