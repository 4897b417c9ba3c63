/*
 * Turns a command line into one TransformerSwitches record plus a few settings made directly on
 * the destination object. The walker resets both, looks up each switch in the build's table and
 * hands the row to apply_switch, which stores the choice and may offer an output suffix. Each
 * parse starts again from argv[1], so walking the same line twice gives the same result rather
 * than adding to the first. Errors leave through the usage text, so the code after a failed lookup
 * never sees a null row or word.
 */
#include "transformer/switch_table.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "frontend/console.h"
#include "frontend/keyword_table.h"
#include "frontend/run_end.h"
#include "frontend/switch_values.h"
#include "frontend/switch_files.h"
#include "frontend/usage_text.h"

// Text values here are pointers into argv, not copies, so argv must stay unchanged while the
// record is in use.
TransformerSwitches transformer_switches;

namespace {

constexpr const char* kFallbackSuffix = "_opt.jpg";

void reset_switches(const SwitchTable& table, j_compress_ptr destination) {
  transformer_switches = TransformerSwitches{};
  transformer_switches.copy_mode = MarkerCopyMode::Comments;
  transformer_switches.request.kind = TransformKind::None;
  // Without the reset, an optimize or no-optimize switch from an earlier parse would linger on the
  // destination.
  if (table.resets_optimize_coding) destination->optimize_coding = TRUE;
  // Debug switches increment this level, so starting from zero keeps a second parse from doubling
  // it.
  destination->err->trace_level = 0;
}

// Only the first suffix-bearing switch of a parse names the output.
void offer_suffix(const char* suffix) {
  if (suffix != nullptr && transformer_switches.default_suffix == nullptr)
    transformer_switches.default_suffix = suffix;
}

const ValueWord& find_word(const SwitchTable& table, const SwitchSpec& row, const char* value) {
  const ValueWord* word = find_keyword(row.words.first, row.words.count, value);
  if (word == nullptr) show_usage(table.usage, row.topic);
  return *word;
}

void show_banner(const SwitchTable& table) {
  const std::string title = std::string(table.banner_name) + " lossless JPEG transformer";
  show_banner_once(
      title.c_str(),
      "Rotates, mirrors and trims JPEG files without recompressing them; no warranty.");
}

void apply_switch(const SwitchTable& table, const SwitchSpec& row, const char* value,
                  j_compress_ptr destination) {
  TransformerSwitches& s = transformer_switches;
  switch (row.action) {
    case SwitchAction::RefuseArithmetic:
      std::fprintf(stderr, "%s: sorry, arithmetic coding not supported\n", shared_run.program_name.c_str());
      end_run(1);
    case SwitchAction::CopyMode: {
      const ValueWord& word = find_word(table, row, value);
      s.copy_mode = static_cast<MarkerCopyMode>(word.choice);
      offer_suffix(word.suffix);
      // Returning skips the shared offer at the end, since the word has already offered its own
      // suffix.
      return;
    }
    case SwitchAction::Debug:
      show_banner(table);
      destination->err->trace_level++;
      return;
    case SwitchAction::Flip:
    case SwitchAction::Rotate: {
      const ValueWord& word = find_word(table, row, value);
      select_transform(table, static_cast<TransformKind>(word.choice));
      offer_suffix(word.suffix);
      return;
    }
    case SwitchAction::Transform:
      select_transform(table, row.kind);
      break;
    case SwitchAction::Grayscale:
      s.request.to_grayscale = true;
      break;
    case SwitchAction::Trim:
      s.request.trim_edges = true;
      break;
    case SwitchAction::MaxMemory:
      if (!set_memory_limit(reinterpret_cast<j_common_ptr>(destination), value))
        show_usage(table.usage, row.topic);
      break;
    case SwitchAction::Restart:
      if (!set_restart_interval(destination, value)) show_usage(table.usage, row.topic);
      break;
    case SwitchAction::Optimize:
      destination->optimize_coding = TRUE;
      break;
    case SwitchAction::NoOptimize:
      destination->optimize_coding = FALSE;
      break;
    case SwitchAction::OutputName:
      s.output_name = value;
      break;
    case SwitchAction::Tail:
      s.tail = value;
      break;
    case SwitchAction::Progressive:
      s.progressive = true;
      break;
    case SwitchAction::ScanScript:
      s.scan_script_path = value;
      break;
  }
  offer_suffix(row.suffix);
}

// Progressive mode and a scan script need the destination's final components, so
// they wait for the parse after jpeg_copy_critical_parameters; a script replaces
// the scans that progressive mode set up.
void apply_scan_settings(const SwitchTable& table, j_compress_ptr destination) {
  if (transformer_switches.progressive) jpeg_simple_progression(destination);
  if (transformer_switches.scan_script_path != nullptr &&
      !read_scan_script_file(destination, transformer_switches.scan_script_path))
    show_usage(table.usage, 'w');
}

}  // namespace

int walk_transformer_switches(const SwitchTable& table, j_compress_ptr destination, int argc,
                              char** argv, int last_done, bool apply) {
  reset_switches(table, destination);
  int index = 1;
  for (; index < argc; ++index) {
    // Example: for "prog -trim a.jpg b.jpg", last_done 0 returns 2; last_done 2 steps over a.jpg
    // and returns 3. Switches standing before finished inputs stay in force for later ones.
    const char* arg = argv[index];
    if (arg[0] != '-') {
      if (index > last_done) break;
      // An explicit output file belongs to one input; a folder target to all later ones.
      if (!shared_run.output_is_folder) transformer_switches.output_name = nullptr;
      continue;
    }
    const SwitchSpec* row = find_keyword(table.rows, table.count, arg + 1);
    if (row == nullptr) {
      if (table.names_unknown_keyword)
        std::fprintf(stderr, "\n%s: UNKNOWN KEYWORD %s\n\n", shared_run.program_name.c_str(), arg + 1);
      show_usage(table.usage, kFullUsage);
    }
    const char* value = nullptr;
    if (row->value != SwitchValue::None) {
      if (index + 1 >= argc) show_usage(table.usage, row->topic);
      // The value is taken as it stands, even with a leading '-', and stepping over it keeps it
      // from being read as an input.
      value = argv[++index];
    }
    apply_switch(table, *row, value, destination);
  }
  // This has to follow the walk: offer_suffix takes a null pointer to mean that nothing was
  // offered, so an earlier fallback would shut out every switch's suffix.
  if (transformer_switches.default_suffix == nullptr)
    transformer_switches.default_suffix = kFallbackSuffix;
  if (apply) apply_scan_settings(table, destination);
  return index;
}

void select_transform(const SwitchTable& table, TransformKind kind) {
  TransformKind& current = transformer_switches.request.kind;
  // Kinds are not combined: asking for Rotate90 twice still records Rotate90, not Rotate180, while
  // Rotate90 followed by Rotate180 is refused.
  if (current == TransformKind::None || current == kind) {
    current = kind;
    return;
  }
  std::fprintf(stderr, "%s: can only do one image transformation at a time\n",
               shared_run.program_name.c_str());
  show_usage(table.usage, 'm');
}

void show_usage(const UsageText& usage, char topic) {
  auto shows = [topic](const UsageLine& line) {
    // Topics are matched as single characters: 'm' prints the lines whose topics contain 'm' along
    // with those that have none set.
    return line.topics == nullptr ||
           std::string_view(line.topics).find(topic) != std::string_view::npos;
  };
  // Only the first line has a "%s": the rest print as they are.
  auto print = [&usage](const UsageLine& line) {
    // The first line is recognised by its address, so this needs a reference to the array's own
    // element; a copy would print "%s" literally.
    if (&line == usage.lines) {
      std::fprintf(stderr, line.text, shared_run.program_name.c_str());
    } else {
      std::fputs(line.text, stderr);
    }
  };
  show_usage_lines(usage.lines, usage.count, shows, print);
}
