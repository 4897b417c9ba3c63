#include "transformer/transformer_switches.h"

#include <cstdio>

#include "frontend/console.h"
#include "frontend/run_end.h"
#include "frontend/switch_files.h"
#include "transformer/coding_switches.h"

namespace transformer {

namespace {

constexpr const char* kFallbackSuffix = "_opt.jpg";

[[noreturn]] void refuse_second_transform(Context& context) {
  std::fprintf(stderr, "%s: can only do one image transformation at a time\n",
               context.shared->program_name.c_str());
  show_usage(*context.table->usage, kImageTopic);
}

// Records kind in the request; a second, different transform (another kind, or
// -autorotate) ends the run with the message and the image section of the usage.
void select_transform(Context& context, TransformKind kind) {
  TransformerSwitches& switches = *context.program;
  TransformKind& current = switches.request.kind;
  if (switches.autorotate || (current != TransformKind::None && current != kind))
    refuse_second_transform(context);
  current = kind;
}

// Progressive mode and a scan script need the destination's final components, so
// they wait for the parse after jpeg_copy_critical_parameters; a script replaces
// the scans that progressive mode set up.
void apply_scan_settings(const Build& build, const TransformerSwitches& switches,
                         j_compress_ptr destination) {
  if (switches.progressive) jpeg_simple_progression(destination);
  if (switches.scan_script_path != nullptr &&
      !read_scan_script_file(destination, switches.scan_script_path))
    show_build_usage(build, kScanTopic);
}

}  // namespace

int parse_switches(const Build& build, j_compress_ptr destination, TransformerSwitches* switches,
                   int argc, char** argv, int last_done, bool apply) {
  *switches = TransformerSwitches{};
  if (build.resets_optimize_coding) destination->optimize_coding = TRUE;
  Context context{destination, switches, &switches->common, &shared_run, build.table, apply};
  int index = walk_switches(context, argc, argv, last_done);
  switches->default_suffix =
      context.offered_suffix != nullptr ? context.offered_suffix : kFallbackSuffix;
  refuse_conflicting_coding(build, *switches);
  if (apply) apply_scan_settings(build, *switches, destination);
  return index;
}

void show_build_usage(const Build& build, UsageTopics topics) {
  show_usage(*build.table->usage, topics);
}

bool set_copy_mode(Context& context, const Row& row, const char* value) {
  const ValueWord* word = find_value_word(row, value);
  if (word == nullptr) return false;
  context.program->copy_mode = static_cast<MarkerCopyMode>(word->choice);
  context.program->copy_mode_given = true;
  offer_suffix(context, word->suffix);
  return true;
}

// -flip and -rotate: the transform of the word.
bool select_word_transform(Context& context, const Row& row, const char* value) {
  const ValueWord* word = find_value_word(row, value);
  if (word == nullptr) return false;
  select_transform(context, static_cast<TransformKind>(word->choice));
  offer_suffix(context, word->suffix);
  return true;
}

// -transpose, -transverse and their synonyms: the transform of the row.
bool select_row_transform(Context& context, const Row& row, const char*) {
  select_transform(context, static_cast<TransformKind>(row.choice));
  return true;
}

bool request_grayscale(Context& context, const Row&, const char*) {
  context.program->request.to_grayscale = true;
  return true;
}

bool request_trim(Context& context, const Row&, const char*) {
  context.program->request.trim_edges = true;
  return true;
}

// -autorotate is a transform of its own: with any other kind it is a second one.
bool request_autorotate(Context& context, const Row&, const char*) {
  if (context.program->request.kind != TransformKind::None)
    refuse_second_transform(context);
  context.program->autorotate = true;
  return true;
}

// The region is placed once a file's header gives its frame.
bool set_crop_region(Context& context, const Row&, const char* value) {
  CropSwitch& crop = context.program->crop;
  if (!parse_crop_region(value, &crop.region)) return false;
  crop.given = true;
  crop.value = value;
  return true;
}

}  // namespace transformer
