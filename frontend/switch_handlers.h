// Handlers of the switches that mean the same in several programs; a table row
// names one of them for any context whose codec object has the fields it sets.
#pragma once

#include <cstdio>

#include "frontend/help_and_version.h"
#include "frontend/prompt.h"
#include "frontend/run_end.h"
#include "frontend/switch_table.h"
#include "frontend/switch_values.h"

// The choice of an -arithmetic row whose refusal waits for a key before the run ends.
constexpr int kPauseAfterRefusal = 1;

// -arithmetic: the library here codes Huffman tables only. Ends the run with status
// 1, after the pause where the row's choice is kPauseAfterRefusal.
template <typename Context>
bool refuse_arithmetic(Context& context, const SwitchRow<Context>& row, const char*) {
  std::fprintf(stderr, "%s: sorry, arithmetic coding not supported\n",
               context.shared->program_name.c_str());
  if (row.choice == kPauseAfterRefusal) wait_for_key();
  end_run(1);
}

// -outfile: the output target of the next input (a folder target: of every later one).
template <typename Context>
bool set_output_target(Context& context, const SwitchRow<Context>&, const char* value) {
  context.common->output_target = value;
  return true;
}

// -debug and its synonyms: the table's banner once per run (none under -quiet), then
// one trace level more.
template <typename Context>
bool raise_trace_level(Context& context, const SwitchRow<Context>&, const char*) {
  if (!context.shared->quiet)
    show_banner_once(context.table->banner.title, context.table->banner.notice);
  context.codec->err->trace_level++;
  return true;
}

// -maxmemory: thousands of bytes, or millions with a following "m".
template <typename Context>
bool limit_memory(Context& context, const SwitchRow<Context>&, const char* value) {
  return set_memory_limit(reinterpret_cast<j_common_ptr>(context.codec), value);
}

// -scanlimit: the most scans an input may have, 0 for no limit; a negative count is
// refused. It holds for the rest of the run, whose inputs come in command-line order.
template <typename Context>
bool set_scan_limit(Context& context, const SwitchRow<Context>&, const char* value) {
  int limit = 0;
  if (!read_int_value(value, &limit) || limit < 0) return false;
  context.shared->input_limits.scan_limit = limit;
  return true;
}

// -maxpixels: the most pixels of an image whose data cannot bound its size, 0 for no
// limit, for the rest of the run.
template <typename Context>
bool set_pixel_limit(Context& context, const SwitchRow<Context>&, const char* value) {
  return read_pixel_count(value, &context.shared->input_limits.pixel_limit);
}

// -restart: MCU rows, or blocks with a following "b".
template <typename Context>
bool set_restart(Context& context, const SwitchRow<Context>&, const char* value) {
  return set_restart_interval(context.codec, value);
}

template <typename Context>
bool optimize_coding(Context& context, const SwitchRow<Context>&, const char*) {
  context.codec->optimize_coding = TRUE;
  return true;
}

template <typename Context>
bool skip_optimized_coding(Context& context, const SwitchRow<Context>&, const char*) {
  context.codec->optimize_coding = FALSE;
  return true;
}

// -dct: a word of the row's list (kDctWords).
template <typename Context>
bool set_dct_method(Context& context, const SwitchRow<Context>& row, const char* value) {
  const ValueWord* word = find_value_word(row, value);
  if (word == nullptr) return false;
  context.codec->dct_method = static_cast<J_DCT_METHOD>(word->choice);
  return true;
}

// -existing: what becomes of an output that exists already, a word of the row's list
// (kExistingWords or kUnaskedExistingWords).
template <typename Context>
bool choose_existing_output(Context& context, const SwitchRow<Context>& row, const char* value) {
  const ValueWord* word = find_value_word(row, value);
  if (word == nullptr) return false;
  context.common->existing = static_cast<ExistingOutput>(word->choice);
  context.shared->unattended = true;
  return true;
}

// -keepgoing: from here on a failed input ends its own cycle, not the run (the state
// all programs share keeps it for every later input).
template <typename Context>
bool keep_going(Context& context, const SwitchRow<Context>&, const char*) {
  context.shared->keep_going = true;
  context.shared->unattended = true;
  return true;
}

// --help: the table's usage and the section on later switches, on standard output;
// ends the run with status 0.
template <typename Context>
bool show_help_text(Context& context, const SwitchRow<Context>&, const char*) {
  show_help(*context.table->usage);
}

// --version: ends the run with status 0 after the version line.
template <typename Context>
bool show_version_line(Context&, const SwitchRow<Context>&, const char*) {
  show_version();
}

// -keeptime: an output takes its input's modification and access times.
template <typename Context>
bool keep_times(Context& context, const SwitchRow<Context>&, const char*) {
  context.common->keep_time = true;
  return true;
}

// -jobs: the worker processes of the run, 0 for one a core; a negative count is
// refused.
template <typename Context>
bool set_job_count(Context& context, const SwitchRow<Context>&, const char* value) {
  int jobs = 0;
  if (!read_int_value(value, &jobs) || jobs < 0) return false;
  context.common->jobs = jobs;
  return true;
}

// -inplace: each output replaces its input.
template <typename Context>
bool write_in_place(Context& context, const SwitchRow<Context>&, const char*) {
  context.common->in_place = true;
  return true;
}

// A None row that turns one field of the program's record on.
template <auto Field, typename Context>
bool turn_on(Context& context, const SwitchRow<Context>&, const char*) {
  context.program->*Field = true;
  return true;
}

// A Text row whose value the program reads later (a file name, a list, a tail).
template <auto Field, typename Context>
bool keep_text(Context& context, const SwitchRow<Context>&, const char* value) {
  context.program->*Field = value;
  return true;
}

// The rows every table ends with: the switches of the run itself, the same in every
// program (programs that never ask take the -existing words without "ask").
template <typename Context, const ValueWords& ExistingWords>
inline constexpr SwitchRow<Context> kRunSwitchRows[] = {
    {"quiet", 3, SwitchValue::None, kFullUsage, keep_quiet<Context>},
    {"existing", 2, SwitchValue::Word, kFullUsage, choose_existing_output<Context>, nullptr,
     ExistingWords},
    {"keepgoing", 1, SwitchValue::None, kFullUsage, keep_going<Context>},
    {"maxpixels", 4, SwitchValue::Number, kFullUsage, set_pixel_limit<Context>},
    {"recurse", 3, SwitchValue::None, kFullUsage, request_recursion<Context>},
    {"keeptime", 5, SwitchValue::None, kFullUsage, keep_times<Context>},
    {"-help", 5, SwitchValue::None, kFullUsage, show_help_text<Context>},
    {"-version", 8, SwitchValue::None, kFullUsage, show_version_line<Context>},
};

inline constexpr ValueWords kAskedExistingWords = rows_of(kExistingWords);

template <typename Context>
constexpr SwitchRows<Context> kRunSwitches = rows_of(kRunSwitchRows<Context, kAskedExistingWords>);

template <typename Context>
constexpr SwitchRows<Context> kUnaskedRunSwitches =
    rows_of(kRunSwitchRows<Context, kUnaskedExistingWords>);

// The role of every argument of argv (0 for argv[0]), as every parse reads them: the
// value of a switch is no name, "--" ends the switches, and nothing after an unknown
// keyword is a name (the run ends there).
template <typename Context>
std::vector<ArgumentRole> argument_roles(const SwitchTable<Context>& table, int argc,
                                         char** argv) {
  std::vector<ArgumentRole> roles(static_cast<std::size_t>(argc), ArgumentRole::Switch);
  bool switches_ended = false, recursed = false;
  for (int i = 1; i < argc; ++i) {
    if (!switches_ended && ends_switches(argv[i])) {
      switches_ended = true;
      continue;
    }
    if (switches_ended || argv[i][0] != '-') {
      roles[i] = recursed ? ArgumentRole::RecursedName : ArgumentRole::Name;
      continue;
    }
    const SwitchRow<Context>* row = find_switch(table, argv[i] + 1);
    if (row == nullptr) break;
    if (row->handle == request_recursion<Context>) recursed = true;
    if (row->handle == set_job_count<Context>) roles[i] = ArgumentRole::Jobs;
    if (row->value != SwitchValue::None) ++i;
  }
  return roles;
}
