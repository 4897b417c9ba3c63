/*
 * Holds the usage text as a table of lines, each tagged with the topics it belongs to, so that a
 * faulty switch can bring up just the lines about it. Every line carries kFullUsage, and the
 * switch lines carry kSwitchLines and often a narrower topic as well.
 */
#include "compressor/compressor_usage.h"

namespace compressor {

namespace {

// Every switch line and section heading shows with the switch lines.
constexpr UsageTopics kSwitchLine = kFullUsage | kSwitchLines;

// Topics are bits, and a line may carry several. For example, kQualityTopic selects the -Quality,
// -QTables and -QSlots lines, and kDctTopic the three -dct lines, while kSwitchLines leaves out
// the first three lines.
constexpr UsageLine kUsageLines[] = {
    {"USAGE: %s [switches] inputfile(s)\n", kFullUsage},
    {"Input filenames may use wildcards (* and ?)\n", kFullUsage},
    {"Output filename defaults to input name with .jpg\n", kFullUsage},
    {"  -Quality N     Compression quality 0..100   Default=75 Yuck<50 Silly>95\n",
     kSwitchLine | kQualityTopic},
    {"  -GRayscale     Create monochrome JPEG file\n", kSwitchLine},
    {"  -Progressive   Create progressive JPEG file\n", kSwitchLine},
    {"  -SMooth N      Smooth dithered input (N=1..100 is strength)\n", kSwitchLine | kSampleTopic},
    {"  -Outfile name  If specfified, must PRECEDE input file name\n", kSwitchLine | kOutfileTopic},
    {"  -NOoptimize    NO Optimize Huffman table (faster, but bigger file)\n",
     kSwitchLine | kOutfileTopic},
    {"  -TARga         Input file is Targa format (usually not needed)\n", kSwitchLine},
    {"Advanced Switches:\n", kSwitchLine},
    {"  -dct int       Use integer DCT method (default)\n", kSwitchLine | kDctTopic},
    {"  -dct fast      Use fast integer DCT (less accurate)\n", kSwitchLine | kDctTopic},
    {"  -dct float     Use floating-point DCT method\n", kSwitchLine | kDctTopic},
    {"  -Restart N     Set restart interval in rows, or in blocks with B\n",
     kSwitchLine | kRestartTopic},
    {"  -MAXmemory N   Maximum memory to use (in kbytes)\n", kSwitchLine | kMemoryTopic},
    {"  -DBG           Show debug info\n", kSwitchLine},
    {"  -Baseline      Force baseline quantization tables\n", kSwitchLine},
    {"  -QTables file  Use quantization tables given in file\n", kSwitchLine | kQualityTopic},
    {"  -QSlots N[,...]    Set component quantization tables\n", kSwitchLine | kQualityTopic},
    {"  -Sample HxV[,...]  Set component sampling factors\n", kSwitchLine | kSampleTopic},
    {"  -SCans file    Create multi-scan JPEG per script file\n", kSwitchLine | kSampleTopic},
};

}  // namespace

// The extern declaration in the header gives this constant external linkage; the line table itself
// stays private to this file.
const UsageText kCompressorUsage = rows_of(kUsageLines);

// Declared noreturn, and callers such as install_settings rely on that by having no error path
// after the call.
void show_compressor_usage(UsageTopics topics) { show_usage(kCompressorUsage, topics); }

}  // namespace compressor
