// The batch cycle every program runs, the same for all six: a program is its
// ProgramDefinition (program_definition.h), and run_batch does everything around its
// codec step.
//
// For each input, in command-line order (one input for a program that reads only
// one): a codec step is made and parses the switches before the input; the input is
// opened (before naming, or after the checks, as the program's definition says); the
// output is named (output_naming.h) and must not name the input or an input the run
// has yet to read; the file's line announces it; the question (or -existing) decides whether an
// existing output is replaced; the output is written as a pending file and given its
// name once whole (pending_output.h), and the codec step is destroyed, whichever way
// the cycle ends. What became of the input (written, skipped by the user's choice,
// failed) goes to the tally; -keepgoing's last line counts it.
//
// Every failure of an input goes through fail_input, which applies -keepgoing and the
// program's refusal policy. The run ends early only there, at a command-line error
// (the usage) and at the question's "e".
#pragma once

#include <functional>
#include <string>

#include "codec/jpeg.h"
#include "frontend/program_definition.h"

// Runs program over its command line and returns the exit status: 0 when every input
// was written or declined by the user, 2 when an input failed or the codec warned.
// Ends the run itself with 1 (see above).
int run_batch(const ProgramDefinition& program, int argc, char** argv);

// run_batch's cycles and status, over an argument list whose wildcards are expanded,
// for a program already started (start_program).
int run_inputs(const ProgramDefinition& program, int argc, char** argv);

// The input in hand cannot go on. Under -keepgoing or -quiet its message is the line
// "<program>: <input>: <line>", otherwise report() prints the program's own (it may
// end the run itself, as a usage does). Under -keepgoing the input fails; otherwise
// consequence ends the run with status 1 or skips the input, which counts as failed.
// Never returns.
[[noreturn]] void fail_input(Consequence consequence, const std::string& line,
                             const std::function<void()>& report);

// A standard error manager in manager whose messages go through print_library_message,
// its warnings through print_input_message, and whose fatal errors go through
// fail_input with the library's text: the end of the run, or under -keepgoing of the
// input. Returns manager, for the object's err.
jpeg_error_mgr* program_error_manager(jpeg_error_mgr* manager);
