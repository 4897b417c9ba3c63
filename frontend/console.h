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

// Whether messages about the input in hand name it: under -quiet or -keepgoing,
// where a log of many runs must say which file each line is about.
bool messages_name_the_input();

// "<program>: <input>: <text>", the line that names the input in hand.
std::string input_line(const std::string& text);

// Prints a message about the input in hand on a line of its own, in one write: as
// input_line(text) where messages name the input, otherwise as classic, the text the
// program has always printed.
void print_input_message(const std::string& text, const std::string& classic);

// The compiler's build date laid out as YYYY-MMM-DD, for the debug banners.
std::string build_date();
