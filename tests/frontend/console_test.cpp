/*
 * Table-driven checks of small helpers that the command-line programs share: matching switch
 * words, taking paths apart, comparing text without case, and writing messages to stderr. Some
 * helpers keep their results or settings in the global shared_run, so the tests of the separator
 * and the quiet flag set a known value first and put the usual one back. What goes to stderr is
 * captured and compared as a whole string, blanks and line ends included.
 */
#include "frontend/console.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "frontend/file_names.h"
#include "frontend/keyword_table.h"
#include "frontend/prompt.h"

#include "tests/support/run_program.h"

namespace {

struct KeywordCase {
  const char* arg;
  const char* keyword;
  int min_length;
  bool expected;
};

// A match needs the argument to be a prefix of the keyword with at least min_length characters:
// "ro" passes for "rotate" with 2, "r" is too short and "rotates" runs past the keyword. An empty
// argument passes when the minimum is 0.
TEST(KeywordMatch, PrefixesOfAtLeastTheMinimumInAnyCase) {
  const KeywordCase cases[] = {
      {"ro", "rotate", 2, true},      {"ROT", "rotate", 2, true},  {"rotate", "rotate", 2, true},
      {"r", "rotate", 2, false},      {"rotates", "rotate", 2, false},
      {"", "rotate", 1, false},       {"", "rotate", 0, true},
      {"tai", "tail", 4, false},      {"TAIL", "tail", 4, true},   {"m90e", "m90", 3, false},
      {"M90", "m90", 3, true},        {"rOtAtE", "rotate", 1, true}, {"x", "rotate", 1, false},
      {"Ro", "Rotate", 1, false},  // capitals in a keyword never match
  };
  for (const KeywordCase& c : cases) {
    EXPECT_EQ(keyword_match(c.arg, c.keyword, c.min_length), c.expected)
        << c.arg << " vs " << c.keyword << " min " << c.min_length;
  }
}

// Offsets count from the start of the path. extension_point is the last '.' of the whole path, so
// it can lie before name_start: in "a/b.c/d" it is 3 while the name starts at 6. Without any '.'
// it equals length, and an empty path has 0 as its last character.
struct PathCase {
  const char* path;
  std::size_t name_start;
  std::size_t extension_point;
  std::size_t length;
  char last_char;
};

TEST(SplitPath, SplitsPaths) {
  const PathCase cases[] = {
      {"/pic.dir/photo", 9, 4, 14, 'o'},
      {"out/", 4, 4, 4, '/'},
      {"", 0, 0, 0, 0},
      {"photo.jpg", 0, 5, 9, 'g'},
      {"a/b.c/d", 6, 3, 7, 'd'},
      {"x\\y:z.jpg", 0, 5, 9, 'g'},  // backslash and colon are plain name characters here
      {"dir/.hidden", 4, 4, 11, 'n'},
  };
  for (const PathCase& c : cases) {
    PathParts parts = split_path(c.path);
    EXPECT_EQ(parts.name_start, c.name_start) << c.path;
    EXPECT_EQ(parts.extension_point, c.extension_point) << c.path;
    EXPECT_EQ(parts.length, c.length) << c.path;
    EXPECT_EQ(parts.last_char, c.last_char) << c.path;
  }
}

// The limit lies between 25 and 26 characters. The switch is sticky: the call with "short" leaves
// the long separator in place, so the last line has to reset it by hand.
TEST(DsnAnalyse, LongPathSwitchesNameSeparatorForGood) {
  shared_run.name_separator = " ";
  split_path(std::string(26, 'a'));
  EXPECT_EQ(shared_run.name_separator, " ") << "the split alone changes nothing";
  DSN_Analyse(std::string(25, 'a'));
  EXPECT_EQ(shared_run.name_separator, " ");
  DSN_Analyse(std::string(26, 'a'));
  EXPECT_EQ(shared_run.name_separator, "\n    ");
  DSN_Analyse("short");
  EXPECT_EQ(shared_run.name_separator, "\n    ");
  shared_run.name_separator = " ";
}

TEST(FileErrorMsg, TextByErrorNumber) {
  start_program(ProgramKind::Pressel, "pressel", "pressel");
  const std::pair<int, const char*> cases[] = {
      {2, "   Path or File Not Found\n"},
      {13, "   File currently LOCKED by another task\n"},
      {1, "   BAD DISK SECTOR - Permanent Error\n"},
      {9, "   Bad File Number\n"},
      {5, "    \n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    // Set after the capture starts, because opening the capture may itself change errno.
    errno = c.first;
    FileErrorMsg();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.second) << c.first;
  }
}

TEST(StartProgram, FallsBackWhenArgv0IsMissingOrEmpty) {
  start_program(ProgramKind::Spoolex, nullptr, "spoolex");
  EXPECT_EQ(shared_run.program_name, "spoolex");
  start_program(ProgramKind::Spoolex, "", "spoolex");
  EXPECT_EQ(shared_run.program_name, "spoolex");
  start_program(ProgramKind::Spoolex, "./bin/sp", "spoolex");
  EXPECT_EQ(shared_run.program_name, "./bin/sp");
}

// The last pair is one letter in two cases in Latin-1, yet its bytes lie outside ASCII and must
// stay different.
TEST(SameTextIgnoringCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(same_text_ignoring_case("A.BMP", "a.bmp"));
  EXPECT_TRUE(same_text_ignoring_case("OFF", "off"));
  EXPECT_FALSE(same_text_ignoring_case("a.bmp", "a.bm"));
  EXPECT_FALSE(same_text_ignoring_case("\xC4", "\xE4"));
}

TEST(ConfirmOverwrite, NoQuestionForAMissingPathOrAFolder) {
  TempDir dir;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(confirm_overwrite(dir.file("missing.jpg")));
  EXPECT_TRUE(confirm_overwrite(dir.path()));  // opening it for writing reports the failure
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// -quiet: no line per file.
TEST(FileLine, NothingUnderQuiet) {
  shared_run.quiet = true;
  testing::internal::CaptureStderr();
  print_file_line("\rTransforming %s => %s\n", "a.jpg", "b.jpg");
  shared_run.quiet = false;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// With dashes at 4 and 8, eleven characters leave four for the year, three for the month's name
// and two for the day.
TEST(BuildDate, YearMonthDay) {
  std::string date = build_date();
  ASSERT_EQ(date.size(), 11u);
  EXPECT_EQ(date[4], '-');
  EXPECT_EQ(date[8], '-');
  EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(date.substr(5, 3)),
            std::string::npos);
}

}  // namespace
