// The command-line tables of the transformer builds and the one walker that reads
// a command line against any of them. Each build has its own rows and usage text;
// matching, values, suffixes and the second-pass actions are shared.
#pragma once

#include <cstddef>

#include "frontend/jpeg.h"
#include "transformer/marker_copy.h"
#include "transformer/transform.h"
#include "frontend/run_state.h"

// Usage topic codes: the full text, the usage line alone, or one section's letter.
constexpr char kFullUsage = '0';
constexpr char kUsageLineOnly = '1';
constexpr char kNoTopic = '-';  // selects only the lines every topic prints

enum class SwitchValue { None, Word, Number, Text };

enum class SwitchAction {
  RefuseArithmetic,
  CopyMode,
  Debug,
  Flip,
  Grayscale,
  MaxMemory,
  Optimize,
  NoOptimize,
  OutputName,
  Tail,
  Progressive,
  Restart,
  Rotate,
  ScanScript,
  Transform,  // the row's fixed transform kind
  Trim,
};

// One accepted word of a Word switch: its minimum, the choice it makes (a
// MarkerCopyMode or TransformKind value) and the suffix it offers.
struct ValueWord {
  const char* keyword;
  int min_length;
  int choice;
  const char* suffix;  // nullptr: none
};

struct ValueWords {
  const ValueWord* first;
  std::size_t count;
};

template <std::size_t N>
constexpr ValueWords words_of(const ValueWord (&words)[N]) {
  return {words, N};
}

struct SwitchSpec {
  const char* keyword;
  int min_length;
  SwitchValue value;
  SwitchAction action;
  const char* suffix;  // offered as default_suffix; Word rows offer their word's
  char topic;          // usage topic for a missing or bad value
  ValueWords words = {nullptr, 0};
  TransformKind kind = TransformKind::None;
};

// One usage line and the topic codes that print it; nullptr topics: every topic.
struct UsageLine {
  const char* text;  // the first line holds "%s" for shared_run.program_name
  const char* topics;
};

struct UsageText {
  const UsageLine* lines;
  std::size_t count;
};

// Everything one build's parser needs.
struct SwitchTable {
  const SwitchSpec* rows;
  std::size_t count;
  UsageText usage;
  const char* banner_name;      // the program named in the debug banner
  bool names_unknown_keyword;   // print the UNKNOWN KEYWORD line before the usage
  bool resets_optimize_coding;  // Huffman optimisation on at every parse start
};

template <std::size_t R, std::size_t U>
constexpr SwitchTable switch_table(const SwitchSpec (&rows)[R], const UsageLine (&usage)[U],
                                   const char* banner_name, bool names_unknown_keyword,
                                   bool resets_optimize_coding) {
  return {rows, R, {usage, U}, banner_name, names_unknown_keyword, resets_optimize_coding};
}

// What one parse collected; reset at the start of every parse.
struct TransformerSwitches {
  const char* output_name;     // the -outfile value, nullptr when none is in force
  const char* tail;
  const char* default_suffix;  // "_opt.jpg" when no switch offered one
  MarkerCopyMode copy_mode;
  TransformRequest request;
  bool progressive;
  const char* scan_script_path;
};

extern TransformerSwitches transformer_switches;

// Every parser of the builds has this shape: the index of the first input after
// last_done (argc when none); with apply set, progressive mode and the scan script
// are put on destination too.
using SwitchParser = int (*)(j_compress_ptr destination, int argc, char** argv, int last_done,
                             bool apply);

// Walks argv[1..] against table into transformer_switches and destination. Ends
// the run through the usage text on any command-line error.
int walk_transformer_switches(const SwitchTable& table, j_compress_ptr destination, int argc,
                              char** argv, int last_done, bool apply);

// Records kind in the request; a second, different kind ends the run with the
// message and the image section of the usage.
void select_transform(const SwitchTable& table, TransformKind kind);

// Prints the lines of usage that topic selects, pauses where the program pauses,
// and ends the run with status 1.
[[noreturn]] void show_usage(const UsageText& usage, char topic);
