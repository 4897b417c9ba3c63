#include "transformer/orvex_switches.h"

#include "transformer/value_words.h"

namespace {

constexpr int kNone = static_cast<int>(MarkerCopyMode::None);
constexpr int kComments = static_cast<int>(MarkerCopyMode::Comments);
constexpr int kAll = static_cast<int>(MarkerCopyMode::All);

constexpr ValueWord kCopyWords[] = {
    {"none", 1, kNone, "_c0.jpg"},
    {"comments", 1, kComments, "_cc.jpg"},
    {"all", 1, kAll, nullptr},
};

using V = SwitchValue;
using A = SwitchAction;

// Tested in this order: the order shares out the short forms (-t transpose,
// -tri trim, -r restart, -ro rotate, -o outfile, -opt optimize).
constexpr SwitchSpec kOrvexSwitches[] = {
    {"arithmetic", 1, V::None, A::RefuseArithmetic, nullptr, kNoTopic},
    {"copy", 1, V::Word, A::CopyMode, nullptr, 'c', words_of(kCopyWords)},
    {"debug", 1, V::None, A::Debug, nullptr, kNoTopic},
    {"dbg", 1, V::None, A::Debug, nullptr, kNoTopic},
    {"verbose", 1, V::None, A::Debug, nullptr, kNoTopic},
    {"flip", 1, V::Word, A::Flip, nullptr, 'm', words_of(kFlipWords)},
    {"grayscale", 2, V::None, A::Grayscale, "_gray.jpg", kNoTopic},
    {"greyscale", 2, V::None, A::Grayscale, "_gray.jpg", kNoTopic},
    {"maxmemory", 3, V::Number, A::MaxMemory, nullptr, 'a'},
    {"optimize", 3, V::None, A::Optimize, nullptr, kNoTopic},
    {"optimise", 3, V::None, A::Optimize, nullptr, kNoTopic},
    {"nooptimize", 5, V::None, A::NoOptimize, "_noopt.jpg", kNoTopic},
    {"nooptimise", 5, V::None, A::NoOptimize, "_noopt.jpg", kNoTopic},
    {"outfile", 1, V::Text, A::OutputName, nullptr, 'o'},
    {"trail", 5, V::Text, A::Tail, nullptr, 'o'},
    {"tail", 4, V::Text, A::Tail, nullptr, 'o'},
    {"progressive", 1, V::None, A::Progressive, "_P.jpg", kNoTopic},
    {"restart", 1, V::Number, A::Restart, "_rs.jpg", 'a'},
    {"rotate", 2, V::Word, A::Rotate, nullptr, 'm', words_of(kRotateWords)},
    {"scans", 1, V::Text, A::ScanScript, "_sc.jpg", 'w'},
    {"transpose", 1, V::None, A::Transform, "_m270.jpg", 'm', {}, TransformKind::Transpose},
    {"m270", 4, V::None, A::Transform, "_m270.jpg", 'm', {}, TransformKind::Transpose},
    {"transverse", 6, V::None, A::Transform, "_m90.jpg", 'm', {}, TransformKind::Transverse},
    {"m90", 3, V::None, A::Transform, "_m90.jpg", 'm', {}, TransformKind::Transverse},
    {"m090", 4, V::None, A::Transform, "_m90.jpg", 'm', {}, TransformKind::Transverse},
    {"trim", 3, V::None, A::Trim, "_trim.jpg", kNoTopic},
};

// Topics: kFullUsage '0', kUsageLineOnly '1', and the section letters.
constexpr UsageLine kOrvexUsage[] = {
    {"usage: %s [switches] inputfiles   (may contain wild cards)\n", "01"},
    {"Switches (Abbreviations in capitals):\n", "0"},
    {"  -tail [string|OFF]  Add trailing string to name for output. [OFF=disable]\n", "0o"},
    {"                      eg  _tran.jpg     [default infers from other parms]\n", "0o"},
    {"  -Outfile name  Target (can be foldername ending in slash)\n", "0o"},
    {"  -Progressive   Progressive format - good for Net\n", "0"},
    {"  -Copy [None|Comments|All]   Which extra markers to copy from source\n", "0c"},
    {"Switches for modifying the image:\n", "m"},
    {"  -GRayscale     Reduce to grayscale (omit color data)\n", "0m"},
    {"  -Flip [Horizontal|Vertical]  Mirror image (left-right or top-bottom)\n", "0m"},
    {"  -ROtate [90|180|270]         Rotate image (degrees clockwise)\n", "0m"},
    {"  -m270          FlipHoriz + Rotate 270 transposition\n", "0m"},
    {"  -m90e          FlipHoriz + Rotate 90  transversal\n", "0m"},
    {"  -trim          Drop non-transformable edge blocks\n", "0m"},
    {"Switches for advanced users:\n", "0a"},
    {"  -Restart N     Set restart interval in rows, or in blocks with B\n", "0a"},
    {"  -MAXmemory N   Maximum memory to use (in kbytes)\n", "0a"},
    {"  -Scans file    Use multi-scan analysis parms from script file\n", "0w"},
};

}  // namespace

const SwitchTable kOrvexSwitchTable =
    switch_table(kOrvexSwitches, kOrvexUsage, "orvex", /*names_unknown_keyword=*/true,
                 /*resets_optimize_coding=*/true);

int parse_transformer_switches(j_compress_ptr destination, int argc, char** argv, int last_done,
                               bool apply) {
  return walk_transformer_switches(kOrvexSwitchTable, destination, argc, argv, last_done, apply);
}

void show_transformer_usage(char topic) { show_usage(kOrvexSwitchTable.usage, topic); }
