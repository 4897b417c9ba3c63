// The run-wide state every program shares: which program runs, and what the
// console and output routines carry from one file of a batch to the next. Each
// program keeps the rest of its run in a record of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "codec/input_limits.h"

// Which program is running; chosen once at start and deciding the few places
// where the console routines differ between programs.
enum class ProgramKind { Orvex, Orvelt, Orvane, Pressel, Spoolex };

enum class OverwritePolicy { Ask, OverwriteAll };

// What -existing asks for when an output's name is taken: the prompt (where the
// program asks; the others replace), replacing it, or leaving it and going on.
enum class ExistingOutput { Ask, Replace, Skip };

// What became of an input: its output written, skipped by the user's own choice (a
// "no" at the prompt, -existing skip), or neither.
enum class InputOutcome { Failed, Written, Skipped };

// The outcomes of the inputs a run has handled, for -keepgoing's summary.
struct InputTally {
  int written = 0;
  int skipped = 0;
  int failed = 0;
};

struct SharedRunState {
  ProgramKind program = ProgramKind::Orvex;
  std::string program_name;          // as the messages name the program
  std::string name_separator = " ";  // between the two names of a file's line
  OverwritePolicy overwrite_policy = OverwritePolicy::Ask;  // "a" at the prompt: replace
  ExistingOutput existing = ExistingOutput::Ask;  // the -existing in force for this input
  const char* output_target = nullptr;  // the -outfile value in force; nullptr: none
  bool output_is_folder = false;        // the last output target named a folder
  bool banner_shown = false;            // the debug banner has been printed
  bool quiet = false;                   // -quiet: no banner, percent or per-file lines
  bool keep_going = false;              // -keepgoing: a failure ends its input's cycle only
  bool keys_are_image_data = false;     // standard input is an input: no keyboard
  InputLimits input_limits = kDefaultInputLimits;
  bool sync_outputs = false;  // force each output to the disk before it takes its name
  // An input was not written for a reason other than the user's choice ("n" at the
  // prompt, -existing skip): it could not be opened, its output not created, ...; or
  // the codec warned.
  bool fell_short = false;
  // The input in hand: its index in argv (0: none yet) and name, and what became of it.
  int input_index = 0;
  std::string input_name = {};
  InputOutcome input_outcome = InputOutcome::Failed;
  InputTally tally = {};
  // The files the command line's arguments name, by index; read once, at the first
  // output check, so that a batch of thousands is not read again for every output.
  std::vector<std::optional<FileIdentity>> argument_files = {};

  // The status of a run that reached its end: 0 when every input was written or
  // declined by the user, 2 when the run fell short.
  int status_at_end() const { return fell_short ? 2 : 0; }

  // Back to the state of a program start; the program and its name stay.
  void reset();
};

extern SharedRunState shared_run;
