/*
 * Turns the command line into decoder settings: a table pairs keywords with handlers, and walking
 * argv runs the handler of a matched row with its value. Handlers write to the library's
 * decompression object or to the program's own record, and return false to refuse a value.
 * Argument order matters, since a later handler can overwrite what an earlier one set.
 * jpeg_read_header resets the library's output settings to defaults, so the parse that is to shape
 * an image has to run after it and before the writer is created.
 */
#include "decompressor/decompressor_switches.h"

#include "decompressor/colour_map.h"
#include "decompressor/decompressor_usage.h"
#include <cerrno>

#include "frontend/batch.h"
#include "frontend/output_checks.h"
#include "frontend/switch_handlers.h"
#include "platform/platform.h"

namespace decompressor {

namespace {

using Context = SwitchContext<jpeg_decompress_struct, DecompressorSwitches>;
using Row = SwitchRow<Context>;

constexpr ValueWord kDitherModes[] = {
    {"fs", 2, JDITHER_FS},
    {"none", 2, JDITHER_NONE},
    {"ordered", 2, JDITHER_ORDERED},
};

// The output format of the row's choice.
bool select_format(Context& context, const Row& row, const char*) {
  // The row carries the answer, so one handler serves all the format keywords; the cast undoes
  // format() below.
  context.program->output_format = static_cast<OutputFormat>(row.choice);
  return true;
}

bool set_colour_count(Context& context, const Row&, const char* value) {
  int count;
  if (!read_int_value(value, &count)) return false;
  context.codec->desired_number_of_colors = count;
  // The library ignores the count unless quantization is on, so asking for a count turns it on
  // too.
  context.codec->quantize_colors = TRUE;
  return true;
}

// The words come from the row's own list, kDitherModes; an unknown word is refused and leaves the
// mode as it was.
bool set_dither_mode(Context& context, const Row& row, const char* value) {
  const ValueWord* word = find_value_word(row, value);
  if (word == nullptr) return false;
  context.codec->dither_mode = static_cast<J_DITHER_MODE>(word->choice);
  return true;
}

// A bundle of speed settings, each of which a later switch can still change: -fast -dither fs ends
// with fs, while -dither fs -fast ends with ordered.
bool choose_speed(Context& context, const Row&, const char*) {
  j_decompress_ptr cinfo = context.codec;
  cinfo->two_pass_quantize = FALSE;
  cinfo->dither_mode = JDITHER_ORDERED;
  // A count already asked for is kept: -colors 64 -fast stays at 64. Otherwise 216 is stored
  // without turning quantization on, so it counts only if something else does, as the GIF writer
  // does for colour images.
  if (!cinfo->quantize_colors) cinfo->desired_number_of_colors = 216;
  cinfo->dct_method = JDCT_IFAST;
  cinfo->do_fancy_upsampling = FALSE;
  return true;
}

// The writers look at this colour space when they are created: BMP then takes its 8-bit palette
// layout, and GIF skips quantization for 8-bit samples.
bool force_grayscale(Context& context, const Row&, const char*) {
  context.codec->out_color_space = JCS_GRAYSCALE;
  return true;
}

bool read_colour_map(Context& context, const Row&, const char* value) {
  // Without apply the switch still counts as accepted, but neither the file nor quantize_colors is
  // touched.
  if (!context.apply) return true;
  File file(open_file(value, "rb"));
  if (!file) {
    // Saved at once, because building the failure line may make calls that change errno.
    int error = errno;
    fail_input(Consequence::EndRun,
               file_failure_line("open", value, shared_run.input_name, error),
               [&] { report_file_failure("open", value, error, /*explain=*/false); });
  }
  read_colour_map_file(context.codec, file.get());
  context.codec->quantize_colors = TRUE;
  return true;
}

bool drop_smoothing(Context& context, const Row&, const char*) {
  context.codec->do_fancy_upsampling = FALSE;
  return true;
}

// Matters only when the library has to pick the palette itself, that is, when quantizing without a
// -map file.
bool quantize_in_one_pass(Context& context, const Row&, const char*) {
  context.codec->two_pass_quantize = FALSE;
  return true;
}

// "%d/%d" of two positive numbers; which fractions work is the library's matter. A
// zero or negative part, which would wrap to a huge unsigned one, is refused.
bool set_scale(Context& context, const Row&, const char* value) {
  int numerator, denominator;
  const char* rest = nullptr;
  // The first read hands back where it stopped: for 3/8 that is the slash, and the second read
  // starts at the 8.
  if (!read_int_value(value, &numerator, &rest) || *rest != '/') return false;
  if (!read_int_value(rest + 1, &denominator)) return false;
  if (numerator <= 0 || denominator <= 0) return false;
  // Stored only after both parts have passed, so a refused value never leaves half a fraction
  // behind.
  context.codec->scale_num = static_cast<unsigned>(numerator);
  context.codec->scale_denom = static_cast<unsigned>(denominator);
  return true;
}

using V = SwitchValue;

// Lets a row hold an OutputFormat in its integer choice field, which select_format casts back.
constexpr int format(OutputFormat f) { return static_cast<int>(f); }

// Matching order: the first keyword an argument abbreviates wins.
constexpr Row kDecompressorSwitches[] = {
    {"bmp", 1, V::None, kFullUsage, select_format, nullptr, {}, format(OutputFormat::Bmp)},
    {"colors", 1, V::Number, kFullUsage, set_colour_count},
    {"colours", 1, V::Number, kFullUsage, set_colour_count},
    {"quantize", 1, V::Number, kFullUsage, set_colour_count},
    {"quantise", 1, V::Number, kFullUsage, set_colour_count},
    {"dct", 2, V::Word, kDctTopic, set_dct_method, nullptr, rows_of(kDctWords)},
    {"dither", 2, V::Word, kDitherTopic, set_dither_mode, nullptr, rows_of(kDitherModes)},
    {"debug", 1, V::None, kFullUsage, raise_trace_level},
    {"dbg", 1, V::None, kFullUsage, raise_trace_level},
    {"verbose", 1, V::None, kFullUsage, raise_trace_level},
    {"fast", 1, V::None, kFullUsage, choose_speed},
    {"gif", 1, V::None, kFullUsage, select_format, nullptr, {}, format(OutputFormat::Gif)},
    {"grayscale", 2, V::None, kFullUsage, force_grayscale},
    {"greyscale", 2, V::None, kFullUsage, force_grayscale},
    {"map", 3, V::Text, kMapTopic, read_colour_map},
    {"maxmemory", 3, V::Number, kMemoryTopic, limit_memory},
    {"nosmooth", 3, V::None, kFullUsage, drop_smoothing},
    {"onepass", 3, V::None, kFullUsage, quantize_in_one_pass},
    {"os2", 3, V::None, kFullUsage, select_format, nullptr, {}, format(OutputFormat::Os2Bmp)},
    {"outfile", 1, V::Text, kOutfileTopic, set_output_target},
    {"pnm", 1, V::None, kFullUsage, select_format, nullptr, {}, format(OutputFormat::Pnm)},
    {"ppm", 1, V::None, kFullUsage, select_format, nullptr, {}, format(OutputFormat::Pnm)},
    // Only the whole word: every shorter form already means -pnm.
    {"png", 3, V::None, kFullUsage, select_format, nullptr, {}, format(OutputFormat::Png)},
    {"rle", 1, V::None, kFullUsage, select_format, nullptr, {}, format(OutputFormat::Rle)},
    {"scale", 1, V::Text, kScaleTopic, set_scale},
    {"targa", 1, V::None, kFullUsage, select_format, nullptr, {}, format(OutputFormat::Targa)},
    {"scanlimit", 4, V::Number, kFullUsage, set_scan_limit},  // -s, -sc, -sca: scale
    {"jobs", 1, V::Number, kFullUsage, set_job_count},
};

// The parse and roles_of_arguments share this table, so a keyword added above is known to both.
const SwitchTable<Context> kDecompressorTable = {
    rows_of(kDecompressorSwitches),
    kRunSwitches<Context>,
    &kDecompressorUsage,
    {/*line=*/nullptr, kFullUsage},
    {"spoolex JPEG decompressor",
     "Decodes JPEG files to BMP, PPM/PGM, Targa, GIF or PNG images; no warranty."},
};

}  // namespace

int parse_decompressor_switches(j_decompress_ptr cinfo, DecompressorSwitches* switches, int argc,
                                char** argv, int last_done, bool apply) {
  *switches = DecompressorSwitches{};
  // The common part is passed separately as well, pointing into the same record, so what is stored
  // through either pointer lands in the caller's switches.
  Context context{cinfo, switches, &switches->common, &shared_run, &kDecompressorTable, apply};
  return walk_switches(context, argc, argv, last_done);
}

std::vector<ArgumentRole> roles_of_arguments(int argc, char** argv) {
  return argument_roles(kDecompressorTable, argc, argv);
}

}  // namespace decompressor
