#include <cstdio>

#include "compressor/compressor_switches.h"
#include "frontend/console.h"
#include "frontend/usage_text.h"

namespace {

enum class LineKind { Heading, Section, Switch };

struct UsageLine {
  LineKind kind;
  char topic;        // for switch lines: the topic that prints it alone
  const char* text;  // printf format; "%s" takes fill, or shared_run.program_name when fill is null
  const char* fill;
};

constexpr UsageLine kUsageLines[] = {
    {LineKind::Heading, 0, "USAGE: %s [switches] inputfile(s)\n", nullptr},
    {LineKind::Heading, 0, "Input filenames may use wildcards (* and ?)\n", nullptr},
    {LineKind::Heading, 0, "Output filename defaults to input name with .jpg\n", nullptr},
    {LineKind::Switch, 'q',
     "  -Quality N     Compression quality 0..100   Default=75 Yuck<50 Silly>95\n", nullptr},
    {LineKind::Switch, 'g', "  -GRayscale     Create monochrome JPEG file\n", nullptr},
    {LineKind::Switch, 'p', "  -Progressive   Create progressive JPEG file\n", nullptr},
    {LineKind::Switch, 's', "  -SMooth N      Smooth dithered input (N=1..100 is strength)\n",
     nullptr},
    {LineKind::Switch, 'o', "  -Outfile name  If specfified, must PRECEDE input file name\n",
     nullptr},
    {LineKind::Switch, 'o',
     "  -NOoptimize    NO Optimize Huffman table (faster, but bigger file)\n", nullptr},
    {LineKind::Switch, 't', "  -TARga         Input file is Targa format (usually not needed)\n",
     nullptr},
    {LineKind::Section, 0, "Advanced Switches:\n", nullptr},
    {LineKind::Switch, 'd', "  -dct int       Use integer DCT method%s\n", " (default)"},
    {LineKind::Switch, 'd', "  -dct fast      Use fast integer DCT (less accurate)%s\n", ""},
    {LineKind::Switch, 'd', "  -dct float     Use floating-point DCT method%s\n", ""},
    {LineKind::Switch, 'r', "  -Restart N     Set restart interval in rows, or in blocks with B\n",
     nullptr},
    {LineKind::Switch, 'm', "  -MAXmemory N   Maximum memory to use (in kbytes)\n", nullptr},
    {LineKind::Switch, 'v', "  -DBG           Show debug info\n", nullptr},
    {LineKind::Switch, 'b', "  -Baseline      Force baseline quantization tables\n", nullptr},
    {LineKind::Switch, 'q', "  -QTables file  Use quantization tables given in file\n", nullptr},
    {LineKind::Switch, 'q', "  -QSlots N[,...]    Set component quantization tables\n", nullptr},
    {LineKind::Switch, 's', "  -Sample HxV[,...]  Set component sampling factors\n", nullptr},
    {LineKind::Switch, 's', "  -SCans file    Create multi-scan JPEG per script file\n", nullptr},
};

bool prints(const UsageLine& line, char topic) {
  switch (line.kind) {
    case LineKind::Heading:
      return topic == kFullUsage;
    case LineKind::Section:
      return topic < 2;
    case LineKind::Switch:
      return topic < 2 || line.topic == topic;
  }
  return false;
}

}  // namespace

void print_compressor_usage(char topic) {
  show_usage_lines(
      kUsageLines, [topic](const UsageLine& line) { return prints(line, topic); },
      [](const UsageLine& line) {
        std::fprintf(stderr, line.text, line.fill != nullptr ? line.fill : shared_run.program_name.c_str());
      });
}
