/*
 * Describes the orvex command line and program as constant data that the shared parsing and batch
 * code work from. Each row ties a keyword to its shortest accepted form, value kind, usage topic,
 * handler and the suffix it offers for the output name. The rows and the usage lines meet in
 * kOrvexTable, kOrvex adds the build's flags to that table, and kOrvexProgram takes kOrvex as a
 * template argument. The objects stand in that order because each refers to the ones before it.
 */
#include "transformer/orvex_switches.h"

#include "frontend/switch_handlers.h"
#include "transformer/transform_step.h"
#include "transformer/coding_switches.h"
#include "transformer/value_words.h"

namespace transformer {

namespace {

// The three words start with different letters, so a minimum of 1 stays unambiguous: "-copy n"
// selects None and offers "_c0.jpg". A new word that shares a first letter needs longer minimums.
// "all" offers no suffix, so it leaves the naming to the other switches.
constexpr ValueWord kCopyWords[] = {
    {"none", 1, choice_of(MarkerCopyMode::None), "_c0.jpg"},
    {"comments", 1, choice_of(MarkerCopyMode::Comments), "_cc.jpg"},
    {"all", 1, choice_of(MarkerCopyMode::All)},
};

using V = SwitchValue;
// An int because the rows carry their choice in one untyped field. The transpose and m270 rows
// share it, and both offer "_m270.jpg".
constexpr int kTranspose = choice_of(TransformKind::Transpose);
// Shared by the transverse, m90, m090 and m90e rows, which differ in spelling alone and must keep
// the same handler and suffix.
constexpr int kTransverse = choice_of(TransformKind::Transverse);

// Tested in this order: the order shares out the short forms (-t transpose,
// -tri trim, -r restart, -ro rotate, -o outfile, -opt optimize, -s scans, -scanl
// scanlimit). The three rows after -copy take short forms that matched no row
// before them: -au, -cr, -nog. The run's own rows (-qui, -ex, -k, --help,
// --version) follow every table and match none of its rows.
constexpr Row kOrvexSwitches[] = {
    {"arithmetic", 1, V::None, kFullUsage, refuse_arithmetic},
    {"copy", 1, V::Word, kCopyTopic, set_copy_mode, nullptr, rows_of(kCopyWords)},
    {"autorotate", 2, V::None, kImageTopic, request_autorotate, "_auto.jpg"},
    {"crop", 2, V::Text, kImageTopic, set_crop_region, "_crop.jpg"},
    {"nogps", 3, V::None, kFullUsage, turn_on<&TransformerSwitches::strip_gps>},
    {"debug", 1, V::None, kFullUsage, raise_trace_level},
    {"dbg", 1, V::None, kFullUsage, raise_trace_level},
    {"verbose", 1, V::None, kFullUsage, raise_trace_level},
    {"flip", 1, V::Word, kImageTopic, select_word_transform, nullptr, rows_of(kFlipWords)},
    {"grayscale", 2, V::None, kFullUsage, request_grayscale, "_gray.jpg"},
    {"greyscale", 2, V::None, kFullUsage, request_grayscale, "_gray.jpg"},
    {"maxmemory", 3, V::Number, kAdvancedTopic, limit_memory},
    {"optimize", 3, V::None, kFullUsage, optimize_coding},
    {"optimise", 3, V::None, kFullUsage, optimize_coding},
    {"nooptimize", 5, V::None, kFullUsage, skip_optimization, "_noopt.jpg"},
    {"nooptimise", 5, V::None, kFullUsage, skip_optimization, "_noopt.jpg"},
    {"outfile", 1, V::Text, kOutputTopic, set_output_target},
    {"trail", 5, V::Text, kOutputTopic, keep_text<&TransformerSwitches::tail>},
    {"tail", 4, V::Text, kOutputTopic, keep_text<&TransformerSwitches::tail>},
    {"progressive", 1, V::None, kFullUsage, turn_on<&TransformerSwitches::progressive>, "_P.jpg"},
    {"restart", 1, V::Number, kAdvancedTopic, set_restart, "_rs.jpg"},
    {"rotate", 2, V::Word, kImageTopic, select_word_transform, nullptr, rows_of(kRotateWords)},
    {"scans", 1, V::Text, kScanTopic, keep_text<&TransformerSwitches::scan_script_path>, "_sc.jpg"},
    {"transpose", 1, V::None, kImageTopic, select_row_transform, "_m270.jpg", {}, kTranspose},
    {"m270", 4, V::None, kImageTopic, select_row_transform, "_m270.jpg", {}, kTranspose},
    {"transverse", 6, V::None, kImageTopic, select_row_transform, "_m90.jpg", {}, kTransverse},
    {"m90", 3, V::None, kImageTopic, select_row_transform, "_m90.jpg", {}, kTransverse},
    {"m090", 4, V::None, kImageTopic, select_row_transform, "_m90.jpg", {}, kTransverse},
    {"m90e", 4, V::None, kImageTopic, select_row_transform, "_m90.jpg", {}, kTransverse},
    {"trim", 3, V::None, kFullUsage, request_trim, "_trim.jpg"},
    {"scanlimit", 5, V::Number, kAdvancedTopic, set_scan_limit},
    {"inplace", 2, V::None, kOutputTopic, write_in_place},
    {"jobs", 1, V::Number, kFullUsage, set_job_count},
    {"smallest", 2, V::None, kFullUsage, request_smallest},
};

// Topics are bits, so one line can belong to the full text and to a section. The section here is
// the one that -outfile, -tail, -trail and -inplace name for their errors.
constexpr UsageTopics kFullOrOutput = kFullUsage | kOutputTopic;
// The heading of the image section carries kImageTopic alone, while the switch lines under it
// carry both bits.
constexpr UsageTopics kFullOrImage = kFullUsage | kImageTopic;
constexpr UsageTopics kFullOrAdvanced = kFullUsage | kAdvancedTopic;

// The capitals repeat the minimum lengths of the rows above: GRayscale has 2, MAXmemory 3, Outfile
// 1. Change both together, or the text will promise an abbreviation that the table reads
// differently. Only the first line holds a "%s". Not every row has a line here: -crop, -jobs and
// -smallest, for example, are accepted without one.
constexpr UsageLine kOrvexUsage[] = {
    {"usage: %s [switches] inputfiles   (may contain wild cards)\n", kFullUsage | kUsageLineOnly},
    {"Switches (Abbreviations in capitals):\n", kFullUsage},
    {"  -tail [string|OFF]  Add trailing string to name for output. [OFF=disable]\n",
     kFullOrOutput},
    {"                      eg  _tran.jpg     [default infers from other parms]\n", kFullOrOutput},
    {"  -Outfile name  Target (can be foldername ending in slash)\n", kFullOrOutput},
    {"  -Progressive   Progressive format - good for Net\n", kFullUsage},
    {"  -Copy [None|Comments|All]   Which extra markers to copy from source\n",
     kFullUsage | kCopyTopic},
    {"Switches for modifying the image:\n", kImageTopic},
    {"  -GRayscale     Reduce to grayscale (omit color data)\n", kFullOrImage},
    {"  -Flip [Horizontal|Vertical]  Mirror image (left-right or top-bottom)\n", kFullOrImage},
    {"  -ROtate [90|180|270]         Rotate image (degrees clockwise)\n", kFullOrImage},
    {"  -m270          FlipHoriz + Rotate 270 transposition\n", kFullOrImage},
    {"  -m90e          FlipHoriz + Rotate 90  transversal\n", kFullOrImage},
    {"  -trim          Drop non-transformable edge blocks\n", kFullOrImage},
    {"Switches for advanced users:\n", kFullOrAdvanced},
    {"  -Restart N     Set restart interval in rows, or in blocks with B\n", kFullOrAdvanced},
    {"  -MAXmemory N   Maximum memory to use (in kbytes)\n", kFullOrAdvanced},
    {"  -Scans file    Use multi-scan analysis parms from script file\n", kFullUsage | kScanTopic},
};

// A named object because kOrvexTable stores its address; show_orvex_usage prints from the same
// one, so the two cannot drift apart.
constexpr UsageText kOrvexUsageText = rows_of(kOrvexUsage);

// Orvex's own rows come first and the run's rows second, which is the order the short forms rely
// on. The unknown-keyword format takes two strings, so a change to its "%s" fields must match the
// code that prints it.
constexpr Table kOrvexTable = {
    rows_of(kOrvexSwitches),
    kRunSwitches<Context>,
    &kOrvexUsageText,
    {"\n%s: UNKNOWN KEYWORD %s\n\n", kFullUsage},
    {"orvex lossless JPEG transformer", kBannerNotice},
};

// Binds orvex's text to show_usage, so that the program definition can hold a plain function of
// the topics.
void show_orvex_usage(UsageTopics topics) { show_usage(kOrvexUsageText, topics); }

}  // namespace

// Stands outside the unnamed namespace because the header declares it extern. It must also come
// before kOrvexProgram, which instantiates roles_in_build and make_transform_step on this very
// object.
const Build kOrvex = {&kOrvexTable, /*resets_optimize_coding=*/true, /*refuses_empty_name=*/true,
                      /*reports_sizes=*/true, /*shows_progress=*/true,
                      /*names_output_pair=*/false};

// Every refusal ends the run but an output that names a later input.
const ProgramDefinition kOrvexProgram = {
    ProgramKind::Orvex,
    "orvex",
    show_orvex_usage,
    /*usage_without_arguments=*/true,
    /*reads_every_input=*/true,
    InputOpening::AfterChecks,
    SameNameTest::TextOrFile,
    /*asks_before_overwrite=*/true,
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
    roles_in_build<kOrvex>,
    make_transform_step<kOrvex>,
};

}  // namespace transformer
