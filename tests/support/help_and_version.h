// What --help and --version do in every program, for each area's end-to-end tests:
// the section after the usage text, and the checks of both switches' runs.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace help_and_version {

inline const std::string kTransformerLines =
    "  -AUtorotate    Turn each file upright by its EXIF orientation, losslessly; edge\n"
    "                 blocks the turn cannot move are dropped; all markers copied unless\n"
    "                 -copy says otherwise; tag 1, EXIF size and thumbnail follow\n"
    "  -CRop WxH+X+Y  Keep one region, in pixels of the output after any transform\n"
    "                 (WxH or +X+Y alone too); its corner moves up and left to the grid\n"
    "  -NOGps         With markers copied (-copy all or -autorotate), take the GPS\n"
    "                 position out of EXIF blocks and XMP packets, in place\n"
    "  -SMallest      The smallest of sequential, progressive and searched progressive\n"
    "                 codings, or the input as it is when none is smaller; not with\n"
    "                 -progressive, -scans or -nooptimize\n";

inline const std::string kQuietLines =
    "  -QUIet         Only warnings and errors: no banner, percent display or line\n"
    "                 per file\n";

inline const std::string kAskingExistingLines =
    "  -EXisting ask|replace|skip\n"
    "                 An output that exists already: ask (the default), replace it\n"
    "                 without asking, or leave it and go on\n";

inline const std::string kUnaskedExistingLines =
    "  -EXisting replace|skip\n"
    "                 An output that exists already: replace it (the default), or\n"
    "                 leave it and go on\n";

inline const std::string kEverySectionEnd =
    "  -Keepgoing     A file that fails is reported on one line and the batch goes on;\n"
    "                 a last line counts the files written, skipped and failed\n"
    "  --help         Show this text on standard output\n"
    "  --version      Show the versions of the program and the JPEG library\n";

inline const std::string kPngLine = "  -png           Select PNG output format\n";

inline const std::string kTrellisLines =
    "  -TRellis       Quantize by rate-distortion instead of rounding: a smaller file\n"
    "                 at the same quality, in about four times the time\n";

inline const std::string kScanLimitLine =
    "  -SCANLimit N   Refuse files of more than N scans (1000; 0: no limit)\n";

inline const std::string kMaxPixelsLines =
    "  -MAXPixels N   Refuse images of more than N pixels (Nm: millions; 500m; 0: no\n"
    "                 limit) where the file's data cannot bound the size: arithmetic\n"
    "                 coding, a pipe, PNG\n";

inline const std::string kTreeLines =
    "  -RECurse       An input folder stands for the files below it that the program\n"
    "                 reads; with -outfile dir/ the outputs mirror its tree\n";
inline const std::string kInPlaceLines =
    "  -INplace       Each output replaces its input (all markers copied unless -copy\n"
    "                 says otherwise); a file whose bytes would not change is left\n";
inline const std::string kKeepTimeLines =
    "  -KEEPTime      Each output keeps its input's modification and access times\n";
inline const std::string kJobsLines =
    "  -Jobs N        Work on N inputs at once in worker processes (0: one a core);\n"
    "                 beyond 1 an existing output is left unless -existing replace\n";

// The section --help prints after the usage text: the transformers (orvex, and the
// earlier orvelt and orvane) take -autorotate, -crop, -nogps and -smallest, spoolex -png,
// both -scanlimit, pressel -trellis; the earlier transformers, which never ask, -existing
// without "ask".
enum class Section { Transformer, EarlierTransformer, Compressor, Decompressor };
// orvex and orvelt take -inplace.
inline std::string later_switches(Section section, bool in_place_too = false) {
  bool transformer = section == Section::Transformer || section == Section::EarlierTransformer;
  const std::string own = transformer                        ? kTransformerLines + kScanLimitLine
                          : section == Section::Decompressor ? kPngLine + kScanLimitLine
                                                             : kTrellisLines;
  const std::string& existing =
      section == Section::EarlierTransformer ? kUnaskedExistingLines : kAskingExistingLines;
  const std::string in_place =
      section == Section::Transformer || in_place_too ? kInPlaceLines : "";
  const std::string jobs = section == Section::EarlierTransformer ? "" : kJobsLines;
  return "More switches:\n" + own + kMaxPixelsLines + kTreeLines + in_place + kKeepTimeLines +
         jobs + kQuietLines + existing + kEverySectionEnd;
}

// The usage text as the no-argument run shows it, without its pause line.
inline std::string without_pause(const std::string& usage, const std::string& pause) {
  EXPECT_EQ(usage.substr(usage.size() - pause.size()), pause);
  return usage.substr(0, usage.size() - pause.size());
}

// Runs program in folder with each argument list, through pipes and on a terminal
// that hangs up at a key read: every run prints expected on standard output alone,
// writes nothing to the terminal and ends with status 0.
inline void expect_help(const std::string& program, const TempDir& folder,
                        const std::vector<std::vector<std::string>>& arg_lists,
                        const std::string& expected) {
  for (const std::vector<std::string>& args : arg_lists) {
    for (bool terminal : {false, true}) {
      RunOptions options;
      options.use_terminal = terminal;
      RunResult r = run_in(folder, program, args, options);
      std::string what = ::testing::PrintToString(args) + (terminal ? " on a terminal" : "");
      EXPECT_EQ(r.status, 0) << what;
      EXPECT_EQ(r.out, expected) << what;
      EXPECT_EQ(r.err, "") << what;
      EXPECT_EQ(r.terminal, "") << what;
    }
  }
}

// --version before an input: one line of the program's file name, the suite's
// version and the library's, status 0, and the input left alone (checked by the
// caller's folder listing).
inline void expect_version(const std::string& program, const TempDir& folder,
                           const std::string& input) {
  RunResult r = run_in(folder, program, {"--version", input});
  const std::string name = program.substr(program.rfind('/') + 1);
  const std::regex line(name + " " SUITE_VERSION
                               " \\(libjpeg API 62, libjpeg-turbo [0-9]+\\.[0-9]+\\.[0-9]+\\)\n");
  EXPECT_EQ(r.status, 0) << name;
  EXPECT_TRUE(std::regex_match(r.out, line)) << r.out;
  EXPECT_EQ(r.err, "") << name;
}

}  // namespace help_and_version
