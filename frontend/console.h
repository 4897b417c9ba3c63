// Command-line and console helpers shared by every program of the suite.
#pragma once

#include <cstddef>
#include <string>

#include "frontend/run_state.h"

struct PathParts {
  std::size_t name_start;       // first character after the last folder separator
  std::size_t extension_point;  // last '.', or length when there is none
  std::size_t length;
  char last_char;               // 0 for an empty string
};

// Records the running program in shared_run: its console variant and its name
// (argv0, or fallback when argv0 is missing or empty).
void start_program(ProgramKind kind, const char* argv0, const char* fallback);

// True when arg is a prefix of keyword at least min_length long; letters A-Z of
// arg are folded to lower case, keyword is compared as written.
bool keyword_match(const char* arg, const char* keyword, int min_length);

// Splits path at its last folder separator and its last '.'.
PathParts DSN_Analyse(const std::string& path);

// The long-name rule: once a path longer than 25 characters has been named, every
// later file line puts its second name on a line of its own (name_separator).
void update_name_separator(const std::string& path);

// Prints one of the lines that follow each file through a run (printf format), on
// the error stream, flushed; nothing when the run is quiet.
void print_file_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints the text for errno; orvex then waits for a key.
void FileErrorMsg();

// Notes an input file of the run: when it is the standard input itself (/dev/stdin),
// its bytes are an image's, not keys, and from now on the prompt and the pause read
// none, as at the end of input.
void note_input_stream(std::FILE* input);

// Prints the program's pause line and waits for one key (returns at once at end
// of input).
void wait_for_key();

// True to write path, false to skip it. Asks only when something an output would
// replace exists at path (output_exists: a link or a FIFO too); "a" sets the
// overwrite policy to OverwriteAll; "e", Ctrl+C or end of input end the run with status 1.
bool confirm_overwrite(const std::string& path);

// True to write path, as -existing says for something already there (output_exists):
// replace it, keep it (with the line "<program>: <path> exists, left as it is",
// unless quiet) or ask (confirm_overwrite). Ask replaces in a program that never asks
// (program_asks false) and after "a" at the prompt. Keeping the output, by choice or
// by a "no", counts the input as skipped.
bool may_write_output(const std::string& path, bool program_asks);

// Text comparison with letters A to Z folded, as the same-name checks use it.
bool same_text_ignoring_case(const std::string& a, const std::string& b);

// The compiler's build date laid out as YYYY-MMM-DD, for the debug banners.
std::string build_date();
