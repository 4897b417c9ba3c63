// The switch table shape every program uses, and the one walker that reads a
// command line against a table. A row holds a keyword with its minimum, whether a
// value follows, the usage topic of a mistake and the handler that applies it.
#pragma once

#include <vector>

#include "frontend/keyword_table.h"
#include "frontend/run_state.h"
#include "frontend/usage_text.h"

// What follows a switch: nothing, or an argument that is its value. The walker only
// tells None from the rest; Word, Number and Text say what the handler reads.
enum class SwitchValue { None, Word, Number, Text };

template <typename Context>
struct SwitchRow;

// Applies one switch to context; value is the argument after it (nullptr for a
// None row). False when the value is wrong: the walker then shows the row's topic.
template <typename Context>
using SwitchHandler = bool (*)(Context& context, const SwitchRow<Context>& row, const char* value);

template <typename Context>
struct SwitchRow {
  const char* keyword;  // as typed after the switch's '-' (a row "-help" is --help)
  int min_length;       // the shortest abbreviation accepted
  SwitchValue value;    // None, or what the next argument holds
  UsageTopics topic;    // the usage a missing or wrong value shows
  SwitchHandler<Context> handle;
  const char* suffix = nullptr;  // the output-name suffix the switch offers
  ValueWords words = {};         // the words a Word value may abbreviate
  int choice = 0;                // what the row chooses, for a handler rows share
};

template <typename Context>
using SwitchRows = TableRows<SwitchRow<Context>>;

// What an unknown keyword prints: its line, then the usage of its topics.
struct UnknownKeywordReply {
  const char* line;  // printf format of the program's name and the keyword; nullptr: none
  UsageTopics usage;
};

// The debug banner: the title goes before the build date, the notice below.
struct DebugBanner {
  const char* title;
  const char* notice;
};

// One program's command line: its rows in matching order, then the rows of the run's
// own switches that every table ends with (switch_handlers.h), its usage text, its
// reply to an unknown keyword, and its debug banner.
template <typename Context>
struct SwitchTable {
  SwitchRows<Context> rows;
  SwitchRows<Context> run_rows;
  const UsageText* usage;
  UnknownKeywordReply unknown_keyword;
  DebugBanner banner;
};

// What every program's parse chooses for the front end's cycle: the -outfile value
// in force (nullptr: none) and what becomes of an output that exists already.
struct CommonSwitches {
  const char* output_target = nullptr;
  ExistingOutput existing = ExistingOutput::Ask;
  bool recurse = false;    // -recurse: a folder input stands for the photos below it
  bool in_place = false;   // -inplace: each output replaces its input
  bool keep_time = false;  // -keeptime: an output takes its input's times
  int jobs = -1;           // -jobs: workers for the run (0: one a core); -1: none asked
};

// What every handler can reach: the program's codec object, the record of what this
// parse chose (the program's own and the front end's part), the state all programs
// share, the table being read, and this parse.
template <typename Codec, typename Program>
struct SwitchContext {
  Codec* codec;
  Program* program;
  CommonSwitches* common;
  SharedRunState* shared;
  const SwitchTable<SwitchContext>* table;
  bool apply;                            // the parse after the image is known
  const char* offered_suffix = nullptr;  // the first suffix a switch offered
};

// The word of row's list that value abbreviates, or nullptr.
template <typename Context>
const ValueWord* find_value_word(const SwitchRow<Context>& row, const char* value) {
  return find_keyword(row.words, value);
}

// Only the first switch of a parse that offers a suffix names the output.
template <typename Context>
void offer_suffix(Context& context, const char* suffix) {
  if (suffix != nullptr && context.offered_suffix == nullptr) context.offered_suffix = suffix;
}

// The row of table that text abbreviates, the program's rows first; nullptr: none.
template <typename Context>
const SwitchRow<Context>* find_switch(const SwitchTable<Context>& table, const char* text) {
  const SwitchRow<Context>* row = find_keyword(table.rows, text);
  return row != nullptr ? row : find_keyword(table.run_rows, text);
}

// "--" where a switch could stand ends the switches: every argument after it is an
// input name, even one that starts with '-'.
inline bool ends_switches(const char* arg) { return arg[0] == '-' && arg[1] == '-' && arg[2] == '\0'; }

// True when target, an -outfile value, names a folder (ends in the separator).
bool names_folder(const char* target);

// Prints reply's line for the unknown keyword text and ends the run through usage.
[[noreturn]] void refuse_unknown_keyword(const UsageText& usage, const UnknownKeywordReply& reply,
                                         const char* text);

// -quiet: no banner, percent display or per-file lines from here on (the state all
// programs share keeps it for every later input).
template <typename Context>
bool keep_quiet(Context& context, const SwitchRow<Context>&, const char*) {
  context.shared->quiet = true;
  context.shared->unattended = true;
  return true;
}

// -recurse: a folder among the inputs after it stands for the files below it.
template <typename Context>
bool request_recursion(Context& context, const SwitchRow<Context>&, const char*) {
  context.common->recurse = true;
  return true;
}

// What an argument is to the walk: a switch or its value (-jobs on its own), an
// input name, or an input name after a -recurse row.
enum class ArgumentRole { Switch, Jobs, Name, RecursedName };

inline bool is_name(ArgumentRole role) {
  return role == ArgumentRole::Name || role == ArgumentRole::RecursedName;
}

// Whether a -quiet row stands among the switches before the first input after
// last_done. Read as the walk reads them, values skipped; an unknown keyword ends
// the look, as it ends the walk.
template <typename Context>
bool quiet_switch_ahead(const SwitchTable<Context>& table, int argc, char** argv,
                        int last_done) {
  for (int index = 1; index < argc; ++index) {
    const char* arg = argv[index];
    if (ends_switches(arg)) return false;
    if (arg[0] != '-') {
      if (index > last_done) return false;
      continue;
    }
    const SwitchRow<Context>* row = find_switch(table, arg + 1);
    if (row == nullptr) return false;
    if (row->handle == keep_quiet<Context>) return true;
    if (row->value != SwitchValue::None) ++index;
  }
  return false;
}

// Walks argv[1..] against context's table: every switch before the first input
// name after last_done goes to its row's handler (and offers the row's suffix),
// and that name's index is returned, argc when there is none. The parse starts
// with no output target, no tracing and -existing at ask; a name up to last_done is
// an input done before, whose file target was its own (a folder target stays, also
// for an input that was skipped before its output was named); after "--" every
// argument is a name. A -quiet among the switches holds before any of them, so that
// a -debug ahead of it shows no banner either. Ends the run through the usage on an
// unknown keyword, a missing value or a refused one.
template <typename Context>
int walk_switches(Context& context, int argc, char** argv, int last_done) {
  const SwitchTable<Context>& table = *context.table;
  *context.common = CommonSwitches{};
  context.codec->err->trace_level = 0;
  if (quiet_switch_ahead(table, argc, argv, last_done)) context.shared->quiet = true;
  bool switches_ended = false;
  int index = 1;
  for (; index < argc; ++index) {
    const char* arg = argv[index];
    if (!switches_ended && ends_switches(arg)) {
      switches_ended = true;
      continue;
    }
    if (switches_ended || arg[0] != '-') {
      if (index > last_done) break;
      if (!names_folder(context.common->output_target)) context.common->output_target = nullptr;
      continue;
    }
    const SwitchRow<Context>* row = find_switch(table, arg + 1);
    if (row == nullptr) refuse_unknown_keyword(*table.usage, table.unknown_keyword, arg + 1);
    const char* value = nullptr;
    if (row->value != SwitchValue::None) {
      if (index + 1 >= argc) show_usage(*table.usage, row->topic);
      value = argv[++index];
    }
    if (!row->handle(context, *row, value)) show_usage(*table.usage, row->topic);
    offer_suffix(context, row->suffix);
  }
  return index;
}
