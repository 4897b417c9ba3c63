/*
 * Defines what makes the shared batch driver behave as orvane: its switch rows, usage text, build
 * settings and rules for a run. The table joins the rows to the usage, kOrvane points to the
 * table, and kOrvaneProgram passes kOrvane as a template argument to the functions that sort the
 * arguments and make the transform step. Rows are tried from the top, so order and minimum length
 * together settle shared beginnings: -t is -transpose, while -transverse needs at least -transv.
 * Rows carry no output suffix, since the user types the output name.
 */
#include "transformer/earlier/orvane_switches.h"

#include "frontend/switch_handlers.h"
#include "transformer/transform_step.h"
#include "transformer/coding_switches.h"
#include "transformer/value_words.h"

namespace transformer {

namespace {

// The number is the fewest letters accepted, so "h" is enough for horizontal. The rotation words
// below set it to their full length, so an angle cannot be shortened. Neither list gives a name
// suffix, unlike the rows of orvelt.
constexpr ValueWord kUnsuffixedFlipWords[] = {
    {"horizontal", 1, choice_of(TransformKind::FlipHorizontal)},
    {"vertical", 1, choice_of(TransformKind::FlipVertical)},
};

// No "090" here.
constexpr ValueWord kUnsuffixedRotateWords[] = {
    {"90", 2, choice_of(TransformKind::Rotate90)},
    {"180", 3, choice_of(TransformKind::Rotate180)},
    {"270", 3, choice_of(TransformKind::Rotate270)},
};

using V = SwitchValue;
// -transpose and -transverse take no value, so there is no word list to supply the transform. The
// row's last field carries it instead, and select_row_transform serves both switches.
constexpr int kTranspose = choice_of(TransformKind::Transpose);
constexpr int kTransverse = choice_of(TransformKind::Transverse);

// "optimize" is tested before "outfile", so -o optimizes and -outf names the output.
constexpr Row kOrvaneSwitches[] = {
    {"arithmetic", 1, V::None, kFullUsage, refuse_arithmetic},
    {"copy", 1, V::Word, kCopyTopic, set_copy_mode, nullptr, rows_of(kPlainCopyWords)},
    {"autorotate", 2, V::None, kImageTopic, request_autorotate},
    {"crop", 2, V::Text, kImageTopic, set_crop_region},
    {"nogps", 3, V::None, kFullUsage, turn_on<&TransformerSwitches::strip_gps>},
    {"debug", 1, V::None, kFullUsage, raise_trace_level},
    {"verbose", 1, V::None, kFullUsage, raise_trace_level},
    {"flip", 1, V::Word, kImageTopic, select_word_transform, nullptr,
     rows_of(kUnsuffixedFlipWords)},
    {"grayscale", 1, V::None, kFullUsage, request_grayscale},
    {"greyscale", 1, V::None, kFullUsage, request_grayscale},
    {"maxmemory", 3, V::Number, kAdvancedTopic, limit_memory},
    {"optimize", 1, V::None, kFullUsage, optimize_coding},
    {"optimise", 1, V::None, kFullUsage, optimize_coding},
    {"outfile", 4, V::Text, kOutputTopic, set_output_target},
    {"progressive", 1, V::None, kFullUsage, turn_on<&TransformerSwitches::progressive>},
    {"restart", 1, V::Number, kAdvancedTopic, set_restart},
    {"rotate", 2, V::Word, kImageTopic, select_word_transform, nullptr,
     rows_of(kUnsuffixedRotateWords)},
    {"scans", 1, V::Text, kScanTopic, keep_text<&TransformerSwitches::scan_script_path>},
    {"transpose", 1, V::None, kImageTopic, select_row_transform, nullptr, {}, kTranspose},
    {"transverse", 6, V::None, kImageTopic, select_row_transform, nullptr, {}, kTransverse},
    {"trim", 3, V::None, kFullUsage, request_trim},
    {"scanlimit", 5, V::Number, kAdvancedTopic, set_scan_limit},
    {"smallest", 2, V::None, kFullUsage, request_smallest},
};

// Every error shows all of it.
constexpr UsageLine kOrvaneUsage[] = {
    {"usage: %s [switches] inputfile outputfile\n", kEveryTopic},
    {"Switches (names may be abbreviated):\n", kEveryTopic},
    {"  -copy none     Copy no extra markers from source file\n", kEveryTopic},
    {"  -copy comments Copy only comment markers (default)\n", kEveryTopic},
    {"  -copy all      Copy all extra markers\n", kEveryTopic},
    {"  -optimize      Optimize Huffman table (smaller file, but slow compression)\n", kEveryTopic},
    {"  -progressive   Create progressive JPEG file\n", kEveryTopic},
    {"Switches for modifying the image:\n", kEveryTopic},
    {"  -grayscale     Reduce to grayscale (omit color data)\n", kEveryTopic},
    {"  -flip [horizontal|vertical]  Mirror image (left-right or top-bottom)\n", kEveryTopic},
    {"  -rotate [90|180|270]         Rotate image (degrees clockwise)\n", kEveryTopic},
    {"  -transpose     Transpose image\n", kEveryTopic},
    {"  -transverse    Transverse transpose image\n", kEveryTopic},
    {"  -trim          Drop non-transformable edge blocks\n", kEveryTopic},
    {"Switches for advanced users:\n", kEveryTopic},
    {"  -restart N     Set restart interval in rows, or in blocks with B\n", kEveryTopic},
    {"  -maxmemory N   Maximum memory to use (in kbytes)\n", kEveryTopic},
    {"  -outfile name  Specify name for output file\n", kEveryTopic},
    {"  -verbose  or  -debug   Emit debug output\n", kEveryTopic},
    {"Switches for wizards:\n", kEveryTopic},
    {"  -scans file    Create multi-scan JPEG per script file\n", kEveryTopic},
};

// One named object, because both the table and show_orvane_usage refer to it; a usage shown
// through either has the same lines.
constexpr UsageText kOrvaneUsageText = rows_of(kOrvaneUsage);

// Joins orvane's own rows with the run switches shared between programs. It stores the address of
// kOrvaneUsageText, which a constexpr object may do only because that text has static storage.
// Adding a switch takes a row above and, if users are to see it, a separate usage line; nothing
// ties the two together.
constexpr Table kOrvaneTable = {
    rows_of(kOrvaneSwitches),
    kUnaskedRunSwitches<Context>,
    &kOrvaneUsageText,
    {/*line=*/nullptr, kFullUsage},
    {"orvane lossless JPEG transformer", kBannerNotice},
};

// Gives the program definition a function that needs only the topics, with orvane's text already
// filled in. Every line is marked kEveryTopic, so the topic named in a switch's row does not
// narrow what is printed.
void show_orvane_usage(UsageTopics topics) { show_usage(kOrvaneUsageText, topics); }

}  // namespace

// Huffman optimisation stays at the library's default unless -optimize is given.
const Build kOrvane = {&kOrvaneTable, /*resets_optimize_coding=*/false,
                       /*refuses_empty_name=*/false, /*reports_sizes=*/false,
                       /*shows_progress=*/false, /*names_output_pair=*/true};

// The input is opened first, and only the same file under another name is refused
// as the same name; nothing is announced or asked.
const ProgramDefinition kOrvaneProgram = {
    ProgramKind::Orvane,
    "orvane",
    show_orvane_usage,
    /*usage_without_arguments=*/false,
    /*reads_every_input=*/false,
    InputOpening::BeforeNaming,
    SameNameTest::FileOnly,
    /*asks_before_overwrite=*/false,
    /*announcement=*/nullptr,
    {
        /*unopenable_input=*/{Consequence::EndRun, "open"},
        /*same_name=*/{Consequence::EndRun},
        /*later_input=*/{Consequence::SkipInput},
        /*uncreatable_output=*/{Consequence::EndRun, "open"},
        /*unwritable_folder=*/{Consequence::EndRun},
        /*unwritten_output=*/{Consequence::EndRun, "write"},
    },
    kJpegExtensions,
    roles_in_build<kOrvane>,
    make_transform_step<kOrvane>,
};

}  // namespace transformer
