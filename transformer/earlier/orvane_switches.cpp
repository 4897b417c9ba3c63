#include "transformer/earlier/orvane_switches.h"

#include "transformer/value_words.h"

namespace {

constexpr ValueWord kUnsuffixedFlipWords[] = {
    {"horizontal", 1, static_cast<int>(TransformKind::FlipHorizontal), nullptr},
    {"vertical", 1, static_cast<int>(TransformKind::FlipVertical), nullptr},
};

// No "090" here.
constexpr ValueWord kUnsuffixedRotateWords[] = {
    {"90", 2, static_cast<int>(TransformKind::Rotate90), nullptr},
    {"180", 3, static_cast<int>(TransformKind::Rotate180), nullptr},
    {"270", 3, static_cast<int>(TransformKind::Rotate270), nullptr},
};

using V = SwitchValue;
using A = SwitchAction;

// "optimize" is tested before "outfile", so -o optimizes and -outf names the output.
constexpr SwitchSpec kOrvaneSwitches[] = {
    {"arithmetic", 1, V::None, A::RefuseArithmetic, nullptr, kNoTopic},
    {"copy", 1, V::Word, A::CopyMode, nullptr, kNoTopic, words_of(kPlainCopyWords)},
    {"debug", 1, V::None, A::Debug, nullptr, kNoTopic},
    {"verbose", 1, V::None, A::Debug, nullptr, kNoTopic},
    {"flip", 1, V::Word, A::Flip, nullptr, kNoTopic, words_of(kUnsuffixedFlipWords)},
    {"grayscale", 1, V::None, A::Grayscale, nullptr, kNoTopic},
    {"greyscale", 1, V::None, A::Grayscale, nullptr, kNoTopic},
    {"maxmemory", 3, V::Number, A::MaxMemory, nullptr, kNoTopic},
    {"optimize", 1, V::None, A::Optimize, nullptr, kNoTopic},
    {"optimise", 1, V::None, A::Optimize, nullptr, kNoTopic},
    {"outfile", 4, V::Text, A::OutputName, nullptr, kNoTopic},
    {"progressive", 1, V::None, A::Progressive, nullptr, kNoTopic},
    {"restart", 1, V::Number, A::Restart, nullptr, kNoTopic},
    {"rotate", 2, V::Word, A::Rotate, nullptr, kNoTopic, words_of(kUnsuffixedRotateWords)},
    {"scans", 1, V::Text, A::ScanScript, nullptr, kNoTopic},
    {"transpose", 1, V::None, A::Transform, nullptr, kNoTopic, {}, TransformKind::Transpose},
    {"transverse", 6, V::None, A::Transform, nullptr, kNoTopic, {}, TransformKind::Transverse},
    {"trim", 3, V::None, A::Trim, nullptr, kNoTopic},
};

// Every error shows all of it.
constexpr UsageLine kOrvaneUsage[] = {
    {"usage: %s [switches] inputfile outputfile\n", nullptr},
    {"Switches (names may be abbreviated):\n", nullptr},
    {"  -copy none     Copy no extra markers from source file\n", nullptr},
    {"  -copy comments Copy only comment markers (default)\n", nullptr},
    {"  -copy all      Copy all extra markers\n", nullptr},
    {"  -optimize      Optimize Huffman table (smaller file, but slow compression)\n", nullptr},
    {"  -progressive   Create progressive JPEG file\n", nullptr},
    {"Switches for modifying the image:\n", nullptr},
    {"  -grayscale     Reduce to grayscale (omit color data)\n", nullptr},
    {"  -flip [horizontal|vertical]  Mirror image (left-right or top-bottom)\n", nullptr},
    {"  -rotate [90|180|270]         Rotate image (degrees clockwise)\n", nullptr},
    {"  -transpose     Transpose image\n", nullptr},
    {"  -transverse    Transverse transpose image\n", nullptr},
    {"  -trim          Drop non-transformable edge blocks\n", nullptr},
    {"Switches for advanced users:\n", nullptr},
    {"  -restart N     Set restart interval in rows, or in blocks with B\n", nullptr},
    {"  -maxmemory N   Maximum memory to use (in kbytes)\n", nullptr},
    {"  -outfile name  Specify name for output file\n", nullptr},
    {"  -verbose  or  -debug   Emit debug output\n", nullptr},
    {"Switches for wizards:\n", nullptr},
    {"  -scans file    Create multi-scan JPEG per script file\n", nullptr},
};

}  // namespace

// Huffman optimisation stays at the library's default unless -optimize is given.
const SwitchTable kOrvaneSwitchTable =
    switch_table(kOrvaneSwitches, kOrvaneUsage, "orvane", /*names_unknown_keyword=*/false,
                 /*resets_optimize_coding=*/false);

int parse_orvane_switches(j_compress_ptr destination, int argc, char** argv, int last_done,
                          bool apply) {
  return walk_transformer_switches(kOrvaneSwitchTable, destination, argc, argv, last_done, apply);
}

void show_orvane_usage() { show_usage(kOrvaneSwitchTable.usage, kFullUsage); }
