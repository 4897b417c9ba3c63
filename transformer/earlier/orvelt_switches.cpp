/*
 * Defines what makes the shared batch driver behave as orvelt, which derives its output name
 * instead of being given one. Many rows therefore carry a suffix such as _crop.jpg, and -trail or
 * -tail stores a replacement text. The table joins rows and usage, kOrvelt points to the table,
 * and kOrveltProgram passes kOrvelt as a template argument to the functions that sort the
 * arguments and make the transform step. Rows are tried from the top and each has its own minimum
 * length: -nog strips positions, -noopt skips optimization, and a bare -no matches neither.
 */
#include "transformer/earlier/orvelt_switches.h"

#include "frontend/switch_handlers.h"
#include "transformer/transform_step.h"
#include "transformer/coding_switches.h"
#include "transformer/value_words.h"

namespace transformer {

namespace {

using V = SwitchValue;
// A horizontal flip followed by a 270 degree clockwise turn, which is why -m270 shares this
// choice: the top left corner moves to the top right and then back to the top left, as in a
// transposition. Both spellings also share the suffix _m270.jpg, so the output name does not
// depend on which was typed.
constexpr int kTranspose = choice_of(TransformKind::Transpose);
// A horizontal flip followed by a 90 degree clockwise turn: the top left corner goes to the top
// right and then to the bottom right. -transverse, -m90, -m090 and -m90e all select it, with the
// same suffix _m90.jpg.
constexpr int kTransverse = choice_of(TransformKind::Transverse);

// orvex's order without -dbg. Minimums of its own: -g is grayscale, and -o matches
// nothing (-opt optimizes, -outf is the shortest output target).
constexpr Row kOrveltSwitches[] = {
    {"arithmetic", 1, V::None, kFullUsage, refuse_arithmetic},
    {"copy", 1, V::Word, kCopyTopic, set_copy_mode, nullptr, rows_of(kPlainCopyWords)},
    {"autorotate", 2, V::None, kImageTopic, request_autorotate, "_auto.jpg"},
    {"crop", 2, V::Text, kImageTopic, set_crop_region, "_crop.jpg"},
    {"nogps", 3, V::None, kFullUsage, turn_on<&TransformerSwitches::strip_gps>},
    {"debug", 1, V::None, kFullUsage, raise_trace_level},
    {"verbose", 1, V::None, kFullUsage, raise_trace_level},
    {"flip", 1, V::Word, kImageTopic, select_word_transform, nullptr, rows_of(kFlipWords)},
    {"grayscale", 1, V::None, kFullUsage, request_grayscale},
    {"greyscale", 1, V::None, kFullUsage, request_grayscale},
    {"maxmemory", 3, V::Number, kAdvancedTopic, limit_memory},
    {"optimize", 3, V::None, kFullUsage, optimize_coding},
    {"optimise", 3, V::None, kFullUsage, optimize_coding},
    {"nooptimize", 5, V::None, kFullUsage, skip_optimization, "_noopt.jpg"},
    {"nooptimise", 5, V::None, kFullUsage, skip_optimization, "_noopt.jpg"},
    {"outfile", 4, V::Text, kOutputTopic, set_output_target},
    {"trail", 5, V::Text, kOutputTopic, keep_text<&TransformerSwitches::tail>},
    {"tail", 4, V::Text, kOutputTopic, keep_text<&TransformerSwitches::tail>},
    {"progressive", 1, V::None, kFullUsage, turn_on<&TransformerSwitches::progressive>, "_P.jpg"},
    {"restart", 1, V::Number, kAdvancedTopic, set_restart, "_rs.jpg"},
    {"rotate", 2, V::Word, kImageTopic, select_word_transform, nullptr, rows_of(kRotateWords)},
    {"scans", 1, V::Text, kScanTopic, keep_text<&TransformerSwitches::scan_script_path>, "_multiscans.jpg"},
    {"transpose", 1, V::None, kImageTopic, select_row_transform, "_m270.jpg", {}, kTranspose},
    {"m270", 4, V::None, kImageTopic, select_row_transform, "_m270.jpg", {}, kTranspose},
    {"transverse", 6, V::None, kImageTopic, select_row_transform, "_m90.jpg", {}, kTransverse},
    {"m90", 3, V::None, kImageTopic, select_row_transform, "_m90.jpg", {}, kTransverse},
    {"m090", 4, V::None, kImageTopic, select_row_transform, "_m90.jpg", {}, kTransverse},
    {"m90e", 4, V::None, kImageTopic, select_row_transform, "_m90.jpg", {}, kTransverse},
    {"trim", 3, V::None, kFullUsage, request_trim},
    {"scanlimit", 5, V::Number, kAdvancedTopic, set_scan_limit},
    {"inplace", 2, V::None, kOutputTopic, write_in_place},
    {"smallest", 2, V::None, kFullUsage, request_smallest},
};

// Every error shows all of it.
constexpr UsageLine kOrveltUsage[] = {
    {"usage: %s [switches] inputfile outputfile\n", kEveryTopic},
    {"Switches (names may be abbreviated):\n", kEveryTopic},
    {"  -Trail str|OFF Add trailing string to name for output. [OFF=disable]\n", kEveryTopic},
    {"                 eg  _tran.jpg     [default infers from other parms]\n", kEveryTopic},
    {"  -Outfile name  Target (can be foldername ending in slash)\n", kEveryTopic},
    {"  -copy none     Copy no extra markers from source file\n", kEveryTopic},
    {"  -copy comments Copy only comment markers (default)\n", kEveryTopic},
    {"  -copy all      Copy all extra markers\n", kEveryTopic},
    {"  -progressive   Create progressive JPEG file\n", kEveryTopic},
    {"Switches for modifying the image:\n", kEveryTopic},
    {"  -grayscale     Reduce to grayscale (omit color data)\n", kEveryTopic},
    {"  -flip [horizontal|vertical]  Mirror image (left-right or top-bottom)\n", kEveryTopic},
    {"  -rotate [90|180|270]         Rotate image (degrees clockwise)\n", kEveryTopic},
    {"  -m270          FlipHoriz + Rotate 270 transposition\n", kEveryTopic},
    {"  -m90e          FlipHoriz + Rotate 90  transversal\n", kEveryTopic},
    {"  -trim          Drop non-transformable edge blocks\n", kEveryTopic},
    {"Switches for advanced users:\n", kEveryTopic},
    {"  -restart N     Set restart interval in rows, or in blocks with B\n", kEveryTopic},
    {"  -maxmemory N   Maximum memory to use (in kbytes)\n", kEveryTopic},
    {"  -verbose  or  -debug   Emit debug output\n", kEveryTopic},
    {"Switches for wizards:\n", kEveryTopic},
    {"  -scans file    Use multi-scan analysis parms from script file\n", kEveryTopic},
};

// Shared by the table and show_orvelt_usage, so a usage shown through either has the same lines.
constexpr UsageText kOrveltUsageText = rows_of(kOrveltUsage);

// Joins orvelt's rows with the run switches shared between programs. The usage is held by address,
// so kOrveltUsageText has to stay an object with static storage. The rows and the usage lines are
// separate lists: a new switch works without a usage line, and a usage line alone adds no switch.
constexpr Table kOrveltTable = {
    rows_of(kOrveltSwitches),
    kUnaskedRunSwitches<Context>,
    &kOrveltUsageText,
    {/*line=*/nullptr, kFullUsage},
    {"orvelt lossless JPEG transformer", kBannerNotice},
};

// Fills in orvelt's text so that the program definition can hold a plain function of the topics.
// All lines are marked kEveryTopic, so the topics passed do not shorten the output.
void show_orvelt_usage(UsageTopics topics) { show_usage(kOrveltUsageText, topics); }

}  // namespace

// Differs from kOrvane in three settings besides the table: the optimize flag is reset, which goes
// with the -nooptimize rows that orvane lacks; progress is shown; and the arguments are not read
// as an input and output pair. The header of orvelt must agree with this definition, since the
// program definition below takes the object itself as a template argument.
const Build kOrvelt = {&kOrveltTable, /*resets_optimize_coding=*/true,
                       /*refuses_empty_name=*/false, /*reports_sizes=*/false,
                       /*shows_progress=*/true, /*names_output_pair=*/false};

// orvex's refusals, for its one input, without the question.
const ProgramDefinition kOrveltProgram = {
    ProgramKind::Orvelt,
    "orvelt",
    show_orvelt_usage,
    /*usage_without_arguments=*/false,
    /*reads_every_input=*/false,
    InputOpening::AfterChecks,
    SameNameTest::TextOrFile,
    /*asks_before_overwrite=*/false,
    "\rTransforming %s%s => %s\n",
    {
        /*unopenable_input=*/{Consequence::EndRun, "open", /*explains=*/true},
        /*same_name=*/{Consequence::EndRun, nullptr, false, '\n', /*pauses=*/true},
        /*later_input=*/{Consequence::SkipInput},
        /*uncreatable_output=*/{Consequence::EndRun, "open", /*explains=*/true},
        /*unwritable_folder=*/{Consequence::EndRun, nullptr, false, '\n'},
        /*unwritten_output=*/{Consequence::EndRun, "write"},
    },
    kJpegExtensions,
    roles_in_build<kOrvelt>,
    make_transform_step<kOrvelt>,
};

}  // namespace transformer
