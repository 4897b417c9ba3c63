/*
 * Keeps the usage text as one table of lines, each tagged with the set of topics it belongs to.
 * The same table thus serves the full listing and the short help for a single switch, and
 * show_decompressor_usage picks the lines by topic before the program ends.
 */
#include "decompressor/decompressor_usage.h"

namespace decompressor {

namespace {

// Tags combine with |, so the -scale line appears both in the full text and under its own topic.
// The -dct summary is in the full text only, while its three detail lines appear only under
// kDctTopic. The default format named here repeats RunState's initial output_format, so the two
// must change together.
constexpr UsageLine kUsageLines[] = {
    {"usage: %s [switches] inputfile(s)\n", kFullUsage},
    {"List of input files may use wildcards (* and ?)\n", kFullUsage},
    {"Output filename defaults to input filename but with .jpg extension\n\n", kFullUsage},
    {"Switches must PRECEED inputfile names.\n", kFullUsage},
    {"  -Outfile name  Must preceed Input name. Folder must end in slash.\n",
     kFullUsage | kOutfileTopic},
    {"  -colors N      Reduce image to no more than N colors\n", kFullUsage},
    {"  -grayscale     Force grayscale output\n", kFullUsage},
    {"  -scale M/N     Scale output image by fraction M/N, eg, 1/8\n", kFullUsage | kScaleTopic},
    {"  -bmp           Select BMP output format (Windows style) (default)\n", kFullUsage},
    {"  -os2           Select BMP output format (OS/2 style)\n", kFullUsage},
    {"  -pnm           Select PBMPLUS (PPM/PGM) output format\n", kFullUsage},
    {"  -targa         Select Targa output format\n", kFullUsage},
    {"Switches for advanced users:\n", kFullUsage},
    {"  -dct [Int|Fast|Float]  DCT method.\n", kFullUsage},
    {"  -dct int       Use integer DCT method (default)\n", kDctTopic},
    {"  -dct fast      Use fast integer DCT (less accurate)\n", kDctTopic},
    {"  -dct float     Use floating-point DCT method\n", kDctTopic},
    {"  -dither [Fs|None|Ordered] Ditherhing in quantization\n", kFullUsage | kDitherTopic},
    {"  -dither fs       Use F-S dithering (default)\n", kDitherTopic},
    {"  -dither none     Don't use dithering in quantization\n", kDitherTopic},
    {"  -dither ordered  Use ordered dither (medium speed, quality)\n", kDitherTopic},
    {"  -map FILE      Map to colors used in named image file\n", kFullUsage | kMapTopic},
    {"  -nosmooth      Any upsampling will not be high-quality\n", kFullUsage | kScaleTopic},
    {"  -maxmemory N   Maximum memory to use (in kbytes)\n", kFullUsage | kMemoryTopic},
    {"  -SCANlimit N   Refuse files of more than N scans (1000; 0: no limit)\n",
     kFullUsage | kScanLimitTopic},
    {"  -verbose  or  -debug   Emit debug output\n", kFullUsage},
};

}  // namespace

// The extern declaration in the header gives this const object external linkage, which the switch
// table in another source file needs to take its address.
const UsageText kDecompressorUsage = rows_of(kUsageLines);

void show_decompressor_usage(UsageTopics topics) { show_usage(kDecompressorUsage, topics); }

}  // namespace decompressor
