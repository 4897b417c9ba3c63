#include "decompressor/decompressor_usage.h"

#include <cstdio>
#include <cstring>

#include "frontend/console.h"
#include "frontend/usage_text.h"

namespace {

enum class Fill { None, ProgramName, DefaultMark, Nothing };

struct UsageLine {
  const char* text;
  bool in_full_listing;  // printed for topic 0
  const char* topics;    // letters whose topic prints the line
  Fill fill;             // what replaces the line's "%s"
};

constexpr UsageLine kUsageLines[] = {
    {"usage: %s [switches] inputfile(s)\n", true, "", Fill::ProgramName},
    {"List of input files may use wildcards (* and ?)\n", true, "", Fill::None},
    {"Output filename defaults to input filename but with .jpg extension\n\n", true, "",
     Fill::None},
    {"Switches must PRECEED inputfile names.\n", true, "", Fill::None},
    {"  -Outfile name  Must preceed Input name. Folder must end in slash.\n", true, "o",
     Fill::None},
    {"  -colors N      Reduce image to no more than N colors\n", true, "c", Fill::None},
    {"  -grayscale     Force grayscale output\n", true, "g", Fill::None},
    {"  -scale M/N     Scale output image by fraction M/N, eg, 1/8\n", true, "s", Fill::None},
    {"  -bmp           Select BMP output format (Windows style)%s\n", true, "b",
     Fill::DefaultMark},
    {"  -os2           Select BMP output format (OS/2 style)%s\n", true, "z", Fill::Nothing},
    {"  -pnm           Select PBMPLUS (PPM/PGM) output format%s\n", true, "y", Fill::Nothing},
    {"  -targa         Select Targa output format%s\n", true, "t", Fill::Nothing},
    {"Switches for advanced users:\n", true, "", Fill::None},
    {"  -dct [Int|Fast|Float]  DCT method.\n", true, "", Fill::None},
    {"  -dct int       Use integer DCT method%s\n", false, "d", Fill::DefaultMark},
    {"  -dct fast      Use fast integer DCT (less accurate)%s\n", false, "d", Fill::Nothing},
    {"  -dct float     Use floating-point DCT method%s\n", false, "d", Fill::Nothing},
    {"  -dither [Fs|None|Ordered] Ditherhing in quantization\n", true, "h", Fill::None},
    {"  -dither fs       Use F-S dithering (default)\n", false, "h", Fill::None},
    {"  -dither none     Don't use dithering in quantization\n", false, "h", Fill::None},
    {"  -dither ordered  Use ordered dither (medium speed, quality)\n", false, "h", Fill::None},
    {"  -map FILE      Map to colors used in named image file\n", true, "f", Fill::None},
    {"  -nosmooth      Any upsampling will not be high-quality\n", true, "s", Fill::None},
    {"  -maxmemory N   Maximum memory to use (in kbytes)\n", true, "m", Fill::None},
    {"  -verbose  or  -debug   Emit debug output\n", true, "v", Fill::None},
};

bool line_is_shown(const UsageLine& line, int topic) {
  if (topic == 0) return line.in_full_listing;
  return topic > 0 && topic < 256 && std::strchr(line.topics, topic) != nullptr;
}

void print_line(const UsageLine& line) {
  switch (line.fill) {
    case Fill::None:
      std::fputs(line.text, stderr);
      break;
    case Fill::ProgramName:
      std::fprintf(stderr, line.text, shared_run.program_name.c_str());
      break;
    case Fill::DefaultMark:
      std::fprintf(stderr, line.text, " (default)");
      break;
    case Fill::Nothing:
      std::fprintf(stderr, line.text, "");
      break;
  }
}

}  // namespace

void show_decompressor_usage(int topic) {
  show_usage_lines(
      kUsageLines, [topic](const UsageLine& line) { return line_is_shown(line, topic); },
      print_line);
}
