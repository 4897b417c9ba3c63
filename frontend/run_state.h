// The run-wide state every program shares: which program runs, what the console
// carries from one input of a batch to the next, and the input in hand, which the
// codec library's error callbacks and the signal handlers cannot be handed.
#pragma once

#include <string>

#include "codec/input_limits.h"

// Which program is running; chosen once at start and deciding the few places
// where the console routines differ between programs.
enum class ProgramKind { Orvex, Orvelt, Orvane, Pressel, Spoolex };

enum class OverwritePolicy { Ask, OverwriteAll };

// What -existing asks for when an output's name is taken: the prompt (where the
// program asks; the others replace), replacing it, or leaving it and going on.
enum class ExistingOutput { Ask, Replace, Skip };

struct SharedRunState {
  ProgramKind program = ProgramKind::Orvex;
  std::string program_name;          // as the messages name the program
  std::string name_separator = " ";  // between the two names of a file's line
  OverwritePolicy overwrite_policy = OverwritePolicy::Ask;  // "a" at the prompt: replace
  bool banner_shown = false;            // the debug banner has been printed
  bool dct_note_shown = false;          // -trellis has said once that it ignores -dct
  bool quiet = false;                   // -quiet: no banner, percent or per-file lines
  bool keep_going = false;              // -keepgoing: a failure ends its input's cycle only
  bool keys_are_image_data = false;     // standard input is an input: no keyboard
  bool unattended = false;  // -quiet, -existing or -keepgoing has been read: no pause
  bool no_questions = false;  // a worker of -jobs: an existing output is left, not asked about
  InputLimits input_limits = kDefaultInputLimits;
  bool sync_outputs = false;  // force each output to the disk before it takes its name
  unsigned pending_names = 0;  // pending outputs named so far, each with a tail of its own
  // The input in hand: its index in argv (0: none yet) and name.
  int input_index = 0;
  std::string input_name = {};

  // Back to the state of a program start; the program and its name stay.
  void reset();
};

extern SharedRunState shared_run;
