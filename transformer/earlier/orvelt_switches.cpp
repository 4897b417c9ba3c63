#include "transformer/earlier/orvelt_switches.h"

#include "transformer/value_words.h"

namespace {

using V = SwitchValue;
using A = SwitchAction;

// orvex's order without -dbg. Minimums of its own: -g is grayscale, and -o matches
// nothing (-opt optimizes, -outf is the shortest output target).
constexpr SwitchSpec kOrveltSwitches[] = {
    {"arithmetic", 1, V::None, A::RefuseArithmetic, nullptr, kNoTopic},
    {"copy", 1, V::Word, A::CopyMode, nullptr, kNoTopic, words_of(kPlainCopyWords)},
    {"debug", 1, V::None, A::Debug, nullptr, kNoTopic},
    {"verbose", 1, V::None, A::Debug, nullptr, kNoTopic},
    {"flip", 1, V::Word, A::Flip, nullptr, kNoTopic, words_of(kFlipWords)},
    {"grayscale", 1, V::None, A::Grayscale, nullptr, kNoTopic},
    {"greyscale", 1, V::None, A::Grayscale, nullptr, kNoTopic},
    {"maxmemory", 3, V::Number, A::MaxMemory, nullptr, kNoTopic},
    {"optimize", 3, V::None, A::Optimize, nullptr, kNoTopic},
    {"optimise", 3, V::None, A::Optimize, nullptr, kNoTopic},
    {"nooptimize", 5, V::None, A::NoOptimize, "_noopt.jpg", kNoTopic},
    {"nooptimise", 5, V::None, A::NoOptimize, "_noopt.jpg", kNoTopic},
    {"outfile", 4, V::Text, A::OutputName, nullptr, kNoTopic},
    {"trail", 5, V::Text, A::Tail, nullptr, kNoTopic},
    {"tail", 4, V::Text, A::Tail, nullptr, kNoTopic},
    {"progressive", 1, V::None, A::Progressive, "_P.jpg", kNoTopic},
    {"restart", 1, V::Number, A::Restart, "_rs.jpg", kNoTopic},
    {"rotate", 2, V::Word, A::Rotate, nullptr, kNoTopic, words_of(kRotateWords)},
    {"scans", 1, V::Text, A::ScanScript, "_multiscans.jpg", kNoTopic},
    {"transpose", 1, V::None, A::Transform, "_m270.jpg", kNoTopic, {}, TransformKind::Transpose},
    {"m270", 4, V::None, A::Transform, "_m270.jpg", kNoTopic, {}, TransformKind::Transpose},
    {"transverse", 6, V::None, A::Transform, "_m90.jpg", kNoTopic, {}, TransformKind::Transverse},
    {"m90", 3, V::None, A::Transform, "_m90.jpg", kNoTopic, {}, TransformKind::Transverse},
    {"m090", 4, V::None, A::Transform, "_m90.jpg", kNoTopic, {}, TransformKind::Transverse},
    {"trim", 3, V::None, A::Trim, nullptr, kNoTopic},
};

// Every error shows all of it.
constexpr UsageLine kOrveltUsage[] = {
    {"usage: %s [switches] inputfile outputfile\n", nullptr},
    {"Switches (names may be abbreviated):\n", nullptr},
    {"  -Trail str|OFF Add trailing string to name for output. [OFF=disable]\n", nullptr},
    {"                 eg  _tran.jpg     [default infers from other parms]\n", nullptr},
    {"  -Outfile name  Target (can be foldername ending in slash)\n", nullptr},
    {"  -copy none     Copy no extra markers from source file\n", nullptr},
    {"  -copy comments Copy only comment markers (default)\n", nullptr},
    {"  -copy all      Copy all extra markers\n", nullptr},
    {"  -progressive   Create progressive JPEG file\n", nullptr},
    {"Switches for modifying the image:\n", nullptr},
    {"  -grayscale     Reduce to grayscale (omit color data)\n", nullptr},
    {"  -flip [horizontal|vertical]  Mirror image (left-right or top-bottom)\n", nullptr},
    {"  -rotate [90|180|270]         Rotate image (degrees clockwise)\n", nullptr},
    {"  -m270          FlipHoriz + Rotate 270 transposition\n", nullptr},
    {"  -m90e          FlipHoriz + Rotate 90  transversal\n", nullptr},
    {"  -trim          Drop non-transformable edge blocks\n", nullptr},
    {"Switches for advanced users:\n", nullptr},
    {"  -restart N     Set restart interval in rows, or in blocks with B\n", nullptr},
    {"  -maxmemory N   Maximum memory to use (in kbytes)\n", nullptr},
    {"  -verbose  or  -debug   Emit debug output\n", nullptr},
    {"Switches for wizards:\n", nullptr},
    {"  -scans file    Use multi-scan analysis parms from script file\n", nullptr},
};

}  // namespace

const SwitchTable kOrveltSwitchTable =
    switch_table(kOrveltSwitches, kOrveltUsage, "orvelt", /*names_unknown_keyword=*/false,
                 /*resets_optimize_coding=*/true);

int parse_orvelt_switches(j_compress_ptr destination, int argc, char** argv, int last_done,
                          bool apply) {
  return walk_transformer_switches(kOrveltSwitchTable, destination, argc, argv, last_done, apply);
}

void show_orvelt_usage() { show_usage(kOrveltSwitchTable.usage, kFullUsage); }
