/*
 * Answers the two informational switches on standard output and then ends the run. show_help
 * prints the usage text and picks rows from a table by the running program's bit; show_version
 * joins the program's file name, the suite version and the codec library's interface level and
 * release into one line. Both read shared_run, so its program and program_name have to be set
 * before either is called.
 */
#include "frontend/help_and_version.h"

#include <cstdio>
#include <string>

#include "frontend/console.h"
#include "frontend/file_names.h"
#include "codec/jpeg.h"
#include "frontend/run_end.h"

namespace {

using ProgramSet = unsigned;

// Gives each kind a bit of its own, so a set is an OR of bits and membership is a single AND: a
// kind of value 2 becomes 1u << 2 = 4. The shift is defined only while the value stays below the
// width of unsigned.
constexpr ProgramSet program_bit(ProgramKind kind) { return 1u << static_cast<unsigned>(kind); }

constexpr ProgramSet kTransformers = program_bit(ProgramKind::Orvex) |
                                     program_bit(ProgramKind::Orvelt) |
                                     program_bit(ProgramKind::Orvane);
// This set overlaps kTransformers in Orvex alone. The two -existing rows depend on that:
// kTransformers & ~kAskingPrograms leaves Orvelt and Orvane, so no program is shown both wordings.
constexpr ProgramSet kAskingPrograms = program_bit(ProgramKind::Orvex) |
                                       program_bit(ProgramKind::Pressel) |
                                       program_bit(ProgramKind::Spoolex);
// A program added to ProgramKind needs its bit in this union too, or --help would leave out the
// rows common to all programs.
constexpr ProgramSet kEveryProgram =
    kTransformers | program_bit(ProgramKind::Pressel) | program_bit(ProgramKind::Spoolex);

// The lines --help prints about one switch, and the programs that take it.
struct LaterSwitch {
  // A row is printed when this shares a bit with the running program.
  ProgramSet programs;
  // Each line needs its own newline, the last included, because fputs adds none.
  const char* lines;  // whole lines, printed as they stand
};

// One row per switch added beyond the usage texts (one per wording where programs
// take it differently), in the order --help lists them.
constexpr LaterSwitch kLaterSwitches[] = {
    {kTransformers,
     "  -AUtorotate    Turn each file upright by its EXIF orientation, losslessly; edge\n"
     "                 blocks the turn cannot move are dropped; all markers copied unless\n"
     "                 -copy says otherwise; tag 1, EXIF size and thumbnail follow\n"},
    {kTransformers,
     "  -CRop WxH+X+Y  Keep one region, in pixels of the output after any transform\n"
     "                 (WxH or +X+Y alone too); its corner moves up and left to the grid\n"},
    {kTransformers,
     "  -NOGps         With markers copied (-copy all or -autorotate), take the GPS\n"
     "                 position out of EXIF blocks and XMP packets, in place\n"},
    {kTransformers,
     "  -SMallest      The smallest of sequential, progressive and searched progressive\n"
     "                 codings, or the input as it is when none is smaller; not with\n"
     "                 -progressive, -scans or -nooptimize\n"},
    {program_bit(ProgramKind::Spoolex), "  -png           Select PNG output format\n"},
    {program_bit(ProgramKind::Pressel),
     "  -TRellis       Quantize by rate-distortion instead of rounding: a smaller file\n"
     "                 at the same quality, in about four times the time\n"},
    {kTransformers | program_bit(ProgramKind::Spoolex),
     "  -SCANLimit N   Refuse files of more than N scans (1000; 0: no limit)\n"},
    {kEveryProgram,
     "  -MAXPixels N   Refuse images of more than N pixels (Nm: millions; 500m; 0: no\n"
     "                 limit) where the file's data cannot bound the size: arithmetic\n"
     "                 coding, a pipe, PNG\n"},
    {kEveryProgram,
     "  -RECurse       An input folder stands for the files below it that the program\n"
     "                 reads; with -outfile dir/ the outputs mirror its tree\n"},
    {program_bit(ProgramKind::Orvex) | program_bit(ProgramKind::Orvelt),
     "  -INplace       Each output replaces its input (all markers copied unless -copy\n"
     "                 says otherwise); a file whose bytes would not change is left\n"},
    {kEveryProgram,
     "  -KEEPTime      Each output keeps its input's modification and access times\n"},
    {kAskingPrograms,
     "  -Jobs N        Work on N inputs at once in worker processes (0: one a core);\n"
     "                 beyond 1 an existing output is left unless -existing replace\n"},
    {kEveryProgram,
     "  -QUIet         Only warnings and errors: no banner, percent display or line\n"
     "                 per file\n"},
    {kAskingPrograms,
     "  -EXisting ask|replace|skip\n"
     "                 An output that exists already: ask (the default), replace it\n"
     "                 without asking, or leave it and go on\n"},
    {kTransformers & ~kAskingPrograms,
     "  -EXisting replace|skip\n"
     "                 An output that exists already: replace it (the default), or\n"
     "                 leave it and go on\n"},
    {kEveryProgram,
     "  -Keepgoing     A file that fails is reported on one line and the batch goes on;\n"
     "                 a last line counts the files written, skipped and failed\n"},
    {kEveryProgram, "  --help         Show this text on standard output\n"},
    {kEveryProgram, "  --version      Show the versions of the program and the JPEG library\n"},
};

// Printed without a test, since the kEveryProgram rows keep the section from being empty for the
// programs in that set.
constexpr const char* kLaterSwitchesHeading = "More switches:\n";

// The codec library's own release. It tells only the interface level it offers at
// run time (the message table's version text), so the release comes from the
// headers the suite was built with where they name one.
std::string library_build() {
#ifdef LIBJPEG_TURBO_VERSION_NUMBER
  constexpr int number = LIBJPEG_TURBO_VERSION_NUMBER;
  // The release is packed as major * 1000000 + minor * 1000 + patch, so 2001005 reads as 2, then
  // 2001 % 1000 = 1, then 5, giving "2.1.5".
  return "libjpeg-turbo " + std::to_string(number / 1000000) + "." +
         std::to_string(number / 1000 % 1000) + "." + std::to_string(number % 1000);
#else
  // An error manager alone is enough to reach the message table, with no codec object created.
  // jpeg_std_error has to run first, as it sets the table pointer that the next line indexes.
  jpeg_error_mgr errors;
  jpeg_std_error(&errors);
  return std::string("libjpeg ") + errors.jpeg_message_table[JMSG_VERSION];
#endif
}

std::string program_file_name() {
  const std::string& name = shared_run.program_name;
  // name_start is 0 for a path without a separator, which keeps the whole name; with '/' as
  // separator, "bin/tool" has name_start 4 and gives "tool".
  return name.substr(split_path(name).name_start);
}

std::string version_line() {
  // SUITE_VERSION has to be a string literal, because it is joined to its neighbours by literal
  // concatenation. JPEG_LIB_VERSION is the interface level of the headers compiled against, a
  // different number from the release that library_build reports.
  return program_file_name() + " " SUITE_VERSION " (libjpeg API " +
         std::to_string(JPEG_LIB_VERSION) + ", " + library_build() + ")";
}

}  // namespace

void show_help(const UsageText& usage) {
  print_usage_lines(stdout, usage, kFullUsage);
  std::fputs(kLaterSwitchesHeading, stdout);
  for (const LaterSwitch& later : kLaterSwitches) {
    if ((later.programs & program_bit(shared_run.program)) != 0) std::fputs(later.lines, stdout);
  }
  // Flushed first, so the text has left the stdio buffer however end_run ends the process.
  std::fflush(stdout);
  // end_run must not come back: show_help is declared [[noreturn]], and returning from it would be
  // undefined behaviour.
  end_run(0);
}

void show_version() {
  std::printf("%s\n", version_line().c_str());
  std::fflush(stdout);
  end_run(0);
}
