/*
 * Turns the compressor's command line into codec settings. A table pairs each switch with a
 * handler, which either writes to the codec object at once or records its choice in
 * CompressorSwitches. Recorded settings that depend on each other or on the image wait for
 * install_settings, which runs only in a parse with apply set, after all the switches have been
 * walked. The same table also tells the front end what role each argument plays, so both readings
 * of the command line agree.
 */
#include "compressor/compressor_switches.h"

#include <cstdio>

#include "compressor/compressor_usage.h"
#include "frontend/console.h"
#include "frontend/run_end.h"
#include "frontend/switch_files.h"
#include "frontend/switch_handlers.h"

namespace compressor {

namespace {

using Context = SwitchContext<jpeg_compress_struct, CompressorSwitches>;
using Row = SwitchRow<Context>;

constexpr int kLargestSmoothing = 100;

// Acts on the codec object at once, in whichever parse meets it; jpeg_default_colorspace called
// afterwards would replace the choice.
bool make_grayscale(Context& context, const Row&, const char*) {
  jpeg_set_colorspace(context.codec, JCS_GRAYSCALE);
  return true;
}

// Keeps the quality for the built-in tables and its percentage for tables from a file. Quality 75
// gives 200 - 2 * 75 = 50 percent, quality 25 gives 5000 / 25 = 200. Without this switch the
// defaults stay at quality 75 and 100 percent, so a table file is then used unscaled. Numbers
// outside 1 to 100 are not refused here: the library clamps them.
bool set_quality(Context& context, const Row&, const char* value) {
  CompressorSwitches& run = *context.program;
  if (!read_int_value(value, &run.quality)) return false;
  run.table_scale = jpeg_quality_scaling(run.quality);
  return true;
}

bool set_smoothing(Context& context, const Row&, const char* value) {
  int factor = 0;
  // Tested before the codec object is touched, so a refused factor such as 101 leaves the old one
  // in place.
  if (!read_int_value(value, &factor) || factor < 0 || factor > kLargestSmoothing) return false;
  context.codec->smoothing_factor = factor;
  return true;
}

// Remembered because "-dct int" leaves the library's default as it was.
bool choose_dct_method(Context& context, const Row& row, const char* value) {
  context.program->dct_given = true;
  return set_dct_method(context, row, value);
}

// Needs no return value, because show_compressor_usage does not return.
bool show_full_usage(Context&, const Row&, const char*) { show_compressor_usage(kFullUsage); }

using V = SwitchValue;

// Tested in this order; the first match wins, which shares out the short forms.
constexpr Row kCompressorSwitches[] = {
    {"arithmetic", 1, V::None, kFullUsage, refuse_arithmetic, nullptr, {}, kPauseAfterRefusal},
    {"baseline", 1, V::None, kFullUsage, turn_on<&CompressorSwitches::force_baseline>},
    {"dct", 2, V::Word, kDctTopic, choose_dct_method, nullptr, rows_of(kDctWords)},
    {"debug", 5, V::None, kFullUsage, raise_trace_level},
    {"dbg", 3, V::None, kFullUsage, raise_trace_level},
    {"verbose", 3, V::None, kFullUsage, raise_trace_level},
    {"grayscale", 2, V::None, kFullUsage, make_grayscale},
    {"greyscale", 2, V::None, kFullUsage, make_grayscale},
    {"maxmemory", 3, V::Number, kMemoryTopic, limit_memory},
    {"optimize", 3, V::None, kFullUsage, optimize_coding},
    {"optimise", 3, V::None, kFullUsage, optimize_coding},
    {"nooptimize", 3, V::None, kFullUsage, skip_optimized_coding},
    {"nooptimise", 3, V::None, kFullUsage, skip_optimized_coding},
    {"outfile", 1, V::Text, kOutfileTopic, set_output_target},
    {"progressive", 1, V::None, kFullUsage, turn_on<&CompressorSwitches::simple_progressive>},
    {"quality", 1, V::Number, kQualityTopic, set_quality},
    {"qslots", 2, V::Text, kQualityTopic, keep_text<&CompressorSwitches::table_slots>},
    {"qtables", 2, V::Text, kQualityTopic, keep_text<&CompressorSwitches::table_file>},
    {"restart", 1, V::Number, kRestartTopic, set_restart},
    {"sample", 2, V::Text, kSampleTopic, keep_text<&CompressorSwitches::sampling>},
    {"scans", 2, V::Text, kSampleTopic, keep_text<&CompressorSwitches::scan_file>},
    {"smooth", 2, V::Number, kSampleTopic, set_smoothing},
    {"smu", 3, V::Number, kSampleTopic, set_smoothing},
    {"targa", 3, V::None, kFullUsage, turn_on<&CompressorSwitches::force_targa>},
    {"trellis", 2, V::None, kFullUsage, turn_on<&CompressorSwitches::trellis>},
    {"help", 1, V::None, kFullUsage, show_full_usage},
    {"?", 1, V::None, kFullUsage, show_full_usage},
    {"jobs", 1, V::Number, kFullUsage, set_job_count},
};

// Both builds print the same banner.
constexpr SwitchTable<Context> kCompressorTable = {
    rows_of(kCompressorSwitches),
    kRunSwitches<Context>,
    &kCompressorUsage,
    {"%s: UNKNOWN KEYWORD %s\n", kSwitchLines},
    {"pressel JPEG compressor",
     "Compresses BMP, PPM/PGM, PNG and Targa images to JPEG files; no warranty."},
};

// The order matters: the table file overrides the tables of the quality, and a
// scan script overrides simple progression.
void install_settings(j_compress_ptr cinfo, const CompressorSwitches& run) {
  // With baseline set, the library holds table entries to 255, the most that baseline JPEG can
  // store.
  boolean baseline = run.force_baseline ? TRUE : FALSE;
  jpeg_set_quality(cinfo, run.quality, baseline);
  // A null pointer means the switch was not given. A failing file or text ends the run in the
  // usage call, so the later steps can rely on the earlier ones having worked.
  if (run.table_file != nullptr &&
      !read_quant_table_file(cinfo, run.table_file, run.table_scale, baseline))
    show_compressor_usage(kQualityTopic);
  if (run.table_slots != nullptr && !set_table_slots(cinfo, run.table_slots))
    show_compressor_usage(kQualityTopic);
  if (run.sampling != nullptr && !set_sampling_factors(cinfo, run.sampling))
    show_compressor_usage(kSampleTopic);
  // The library builds this script from the component count and the JPEG colour space, so both
  // must be final by now; this is one reason to install settings only after the walk.
  if (run.simple_progressive) jpeg_simple_progression(cinfo);
  if (run.scan_file != nullptr && !read_scan_script_file(cinfo, run.scan_file))
    show_compressor_usage(kSampleTopic);
}

}  // namespace

int parse_compressor_switches(j_compress_ptr cinfo, CompressorSwitches* switches, int argc,
                              char** argv, int last_done, bool apply) {
  *switches = CompressorSwitches{};
  // Set before the walk so that -nooptimize can still turn it off. Like the fresh record above, it
  // keeps a second parse from starting with what the first one left.
  cinfo->optimize_coding = TRUE;
  // The context points into the caller's record, so what the handlers store is there for
  // install_settings and for the caller afterwards.
  Context context{cinfo, switches, &switches->common, &shared_run, &kCompressorTable, apply};
  int index = walk_switches(context, argc, argv, last_done);
  // Without apply, the recorded quality, tables, sampling and scans stay in the record only, and
  // their files are not read yet.
  if (apply) install_settings(cinfo, *switches);
  return index;
}

std::vector<ArgumentRole> roles_of_arguments(int argc, char** argv) {
  return argument_roles(kCompressorTable, argc, argv);
}

}  // namespace compressor
