// The command line of the transformer builds: the run record their switches fill,
// the usage topics, and what sets one build apart: its table (read by the front
// end's walker) and how it treats each file.
#pragma once

#include "codec/jpeg.h"
#include "frontend/switch_table.h"
#include "transformer/engine/crop_region.h"
#include "transformer/metadata/marker_copy.h"
#include "transformer/engine/transform.h"

namespace transformer {

// Topics besides kFullUsage. In orvelt and orvane every topic prints every line.
constexpr UsageTopics kUsageLineOnly = usage_topic(1);
constexpr UsageTopics kOutputTopic = usage_topic(2);  // -tail and -outfile
constexpr UsageTopics kCopyTopic = usage_topic(3);
constexpr UsageTopics kImageTopic = usage_topic(4);     // the switches that modify the image
constexpr UsageTopics kAdvancedTopic = usage_topic(5);  // -restart and -maxmemory
constexpr UsageTopics kScanTopic = usage_topic(6);

// The debug banner's notice in every build.
inline constexpr const char* kBannerNotice =
    "Rotates, mirrors and trims JPEG files without recompressing them; no warranty.";

// A -crop value as read: each file places the region on its own frame.
struct CropSwitch {
  bool given = false;
  CropRegion region = {};
  const char* value = nullptr;  // as typed, for the refusal
};

// What one parse collected; every parse starts it afresh.
struct TransformerSwitches {
  CommonSwitches common;  // the output target and -existing, for the front end
  const char* tail = nullptr;
  const char* default_suffix = nullptr;  // "_opt.jpg" when no switch offered one
  MarkerCopyMode copy_mode = MarkerCopyMode::Comments;
  bool copy_mode_given = false;  // a -copy switch chose it
  TransformRequest request = {};
  bool autorotate = false;  // each file's transform from its EXIF orientation
  bool strip_gps = false;
  CropSwitch crop;
  bool progressive = false;
  const char* scan_script_path = nullptr;
  bool smallest = false;    // the smallest of several codings
  bool nooptimize = false;  // standard Huffman tables asked for
};

using Context = SwitchContext<jpeg_compress_struct, TransformerSwitches>;
using Row = SwitchRow<Context>;
using Table = SwitchTable<Context>;

// One build of the transformer: its table and what its codec step does besides.
struct Build {
  const Table* table;
  bool resets_optimize_coding;  // Huffman optimisation on at every parse start
  bool refuses_empty_name;      // an empty argument is no input name
  bool reports_sizes;           // the kilobytes read and written after each file
  bool shows_progress;          // the percent display while a file is written
  bool names_output_pair;       // one input and one output name, or -outfile
};

// The index of the first input after last_done (argc when none), with the switches
// before it in switches and destination; with apply set, progressive mode and the
// scan script go on destination too. Ends the run through build's usage on any
// command-line error.
int parse_switches(const Build& build, j_compress_ptr destination, TransformerSwitches* switches,
                   int argc, char** argv, int last_done, bool apply);

// Prints the lines of build's usage that topics select, pauses where the program
// pauses, and ends the run with status 1.
[[noreturn]] void show_build_usage(const Build& build, UsageTopics topics);

// The handlers of the builds' rows.
bool set_copy_mode(Context& context, const Row& row, const char* value);
bool select_word_transform(Context& context, const Row& row, const char* value);
bool select_row_transform(Context& context, const Row& row, const char* value);
bool request_grayscale(Context& context, const Row& row, const char* value);
bool request_trim(Context& context, const Row& row, const char* value);
bool request_autorotate(Context& context, const Row& row, const char* value);
bool set_crop_region(Context& context, const Row& row, const char* value);

}  // namespace transformer
