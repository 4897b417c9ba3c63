// orvex's batch driver end to end: inputs in turn, targets, the refusals, the
// prompt, the size line and the exit statuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/transformer/transformer_test_support.h"

using namespace transformer_test;

namespace {

// Runs orvex on one or more inputs and checks the exit status, the error stream and the resulting
// files. The fixture supplies two identical JPEGs; each test adds what it needs, calls run_in and
// compares the text piece by piece or as a whole. Runs with kWithoutProgress send no answers,
// while tests of the overwrite prompt supply theirs through keys(). As an existing output triggers
// that prompt, a test that repeats a run must either remove the output or provide a key.
const std::string kProgram = PROGRAM_ORVEX;
// Used both as the start of an exact error stream and as text to search for, so it stops before
// the In= and Out= lines, which differ per case.
const std::string kSameNames =
    "\rSAME INPUT AND OUTPUT FILE NAMES.\nFile or folder names or extension need to be "
    "different\n";

class OrvexDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    jpeg_ = make_jpeg(FixtureImage{});
    dir_.write("a.jpg", jpeg_);
    dir_.write("b.jpg", jpeg_);
  }
  std::string jpeg_;
  TempDir dir_;
};

// Each input gives the same three pieces: the Transforming line, the size line and the clearing of
// the line. The fixture is under 1024 bytes, so its size rounds up to 1k.
TEST_F(OrvexDriver, EachInputInTurnWithSizeLines) {
  RunResult r = run_in(dir_, kProgram, {"a.jpg", "b.jpg"}, kWithoutProgress);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string size_line = "\r             1k -> 1k\n";
  std::string clear = "\r                \r";
  EXPECT_EQ(r.err, "\rTransforming a.jpg  => a_opt.jpg\n" + size_line + clear +
                       "\rTransforming b.jpg  => b_opt.jpg\n" + size_line + clear);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(same_coefficients(engine_test::decode(dir_.read("a_opt.jpg")),
                                engine_test::decode(jpeg_)));
}

// The three sizes sit around the rounding step: 1024 bytes give (1024 + 1023) / 1024 = 1, while
// 1025 give 2048 / 1024 = 2. The third, at quality 100, is a real image without padding.
TEST_F(OrvexDriver, SizesAreRoundedUpToWholeKilobytes) {
  FixtureImage big;
  big.width = 256;
  big.height = 256;
  big.quality = 100;
  std::string big_jpeg = make_jpeg(big);
  // The padding lengths below are unsigned subtractions. A fixture larger than 1024 bytes would
  // make them wrap to a huge count, so the test has to stop here.
  ASSERT_LT(jpeg_.size(), 1024u);
  // Bytes after the end of the image count as far as the library has read them,
  // which in a small file is all of it.
  const std::string files[] = {jpeg_ + std::string(1024 - jpeg_.size(), '\0'),
                               jpeg_ + std::string(1025 - jpeg_.size(), '\0'), big_jpeg};
  for (const std::string& bytes : files) {
    dir_.write("s.jpg", bytes);
    // Without this the second round would find s_opt.jpg from the first and ask whether to
    // overwrite it.
    std::remove(dir_.file("s_opt.jpg").c_str());
    RunResult r = run_in(dir_, kProgram, {"s.jpg"}, kWithoutProgress);
    ASSERT_EQ(r.status, 0) << r.err;
    long in_k = (static_cast<long>(bytes.size()) + 1023) / 1024;
    // The output size is read from the file, since it depends on the encoder and cannot be written
    // down as a constant.
    long out_k = (static_cast<long>(dir_.read("s_opt.jpg").size()) + 1023) / 1024;
    EXPECT_NE(r.err.find("\r             " + std::to_string(in_k) + "k -> " +
                         std::to_string(out_k) + "k\n"),
              std::string::npos)
        << bytes.size() << r.err;
  }
}

// Arguments are handled from left to right. a.jpg comes before any switch and gets a_opt.jpg,
// r.jpg is used up by b.jpg, and c.jpg returns to a derived name, now with the rotation's suffix.
// The exact listing also rules out a b_opt.jpg.
TEST_F(OrvexDriver, SwitchesApplyToLaterInputsAndAFileTargetToTheNextOnly) {
  dir_.write("c.jpg", jpeg_);
  RunResult r =
      run_in(dir_, kProgram, {"a.jpg", "-outfile", "r.jpg", "b.jpg", "-rot", "90", "c.jpg"},
             kWithoutProgress);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"a.jpg", "a_opt.jpg", "b.jpg", "c.jpg",
                                                   "c_r090.jpg", "r.jpg"}));
}

// Unlike a file target, the folder is still in force for b.jpg although other switches stand
// between. -tail default restores the suffix that a folder target otherwise leaves out.
TEST_F(OrvexDriver, AFolderTargetHoldsForAllLaterInputs) {
  ::mkdir(dir_.file("out").c_str(), 0755);
  RunResult r = run_in(dir_, kProgram,
                       {"-outfile", "out/", "a.jpg", "-tail", "default", "-flip", "h", "b.jpg"},
                       kWithoutProgress);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir_.exists("out/a.jpg"));
  EXPECT_TRUE(dir_.exists("out/b_FHor.jpg"));
}

// The missing input is noticed only when the arguments run out, so a.jpg is already written by
// then and stays. The status is 1 all the same, and the pause text follows the first line of the
// usage directly.
TEST_F(OrvexDriver, ASwitchAfterTheLastInputAsksForOneMore) {
  RunResult r = run_in(dir_, kProgram, {"a.jpg", "-rot", "90"}, kWithoutProgress);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(dir_.exists("a_opt.jpg"));
  EXPECT_FALSE(dir_.exists("a_r090.jpg"));
  EXPECT_NE(r.err.find(kProgram + ": specify at least one input file\nusage: " + kProgram +
                       " [switches] inputfiles   (may contain wild cards)\n" + kPause),
            std::string::npos)
      << r.err;
}

TEST_F(OrvexDriver, LongPathsPutTheRestOfTheLineOnANewLine) {
  ::mkdir(dir_.file("a-folder-with-a-long-name").c_str(), 0755);
  dir_.write("a-folder-with-a-long-name/c.jpg", jpeg_);
  dir_.write("a_opt.jpg", "old");
  // The order matters: b.jpg shows the one-line form, the 31-character path forces the break, and
  // the short a.jpg afterwards shows that the broken form stays. The single key answers the prompt
  // for the a_opt.jpg prepared above.
  RunResult r = run_in(dir_, kProgram, {"b.jpg", "a-folder-with-a-long-name/c.jpg", "a.jpg"},
                       RunOptions().keys("y").without_progress());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("\rTransforming b.jpg  => b_opt.jpg\n"), std::string::npos);
  EXPECT_NE(r.err.find("\rTransforming a-folder-with-a-long-name/c.jpg\n     => "
                       "a-folder-with-a-long-name/c_opt.jpg\n"),
            std::string::npos);
  // Once switched, for the rest of the run, the prompt included.
  EXPECT_NE(r.err.find("\rTransforming a.jpg\n     => a_opt.jpg\n"), std::string::npos);
  EXPECT_NE(r.err.find("\rOutput File: a_opt.jpg\n     already exists, overwrite it? [y/n/a/e] "),
            std::string::npos);
}

struct FailureCase {
  std::vector<std::string> args;
  std::string err;  // the whole error stream
};

// Each row compares the complete stream, so a missing pause or an extra line fails too. The rows
// share one folder, which works because none of them may change a.jpg.
TEST_F(OrvexDriver, FailuresEndTheRunWithStatusOne) {
  write_file(dir_.file("plain"), "not a folder");
  write_file(dir_.file("text.jpg"), "this is no JPEG file");
  const std::string p = kProgram;
  // A.JPG is refused for a.jpg because the names are compared without regard to case, even where
  // the file system tells them apart. Error 20 is ENOTDIR: "plain" exists but is a file. The
  // text.jpg row has no program name and no pause, and its 0x74 0x68 are the letters "th" that
  // open the text written above.
  const FailureCase cases[] = {
      {{"-outfile", "nowhere/", "a.jpg"},
       "\nCannot access output folder. Err=2\nOut= nowhere/\n   Path or File Not Found\n" +
           kPause},
      {{"-outfile", "plain/", "a.jpg"},
       "\nCannot access output folder. Err=20\nOut= plain/\n    \n" + kPause},
      {{"-tail", "OFF", "a.jpg"}, kSameNames + " In= a.jpg\nOut= a.jpg\n" + kPause},
      {{"-outfile", "A.JPG", "a.jpg"}, kSameNames + " In= a.jpg\nOut= A.JPG\n" + kPause},
      {{"missing.jpg"}, "\rTransforming missing.jpg  => missing_opt.jpg\n" + p +
                            ": can't open missing.jpg\n   Path or File Not Found\n" + kPause},
      {{"-outfile", "nowhere/x.jpg", "a.jpg"},
       "\rTransforming a.jpg  => nowhere/x.jpg\n" + p +
           ": can't open nowhere/x.jpg\n   Path or File Not Found\n" + kPause},
      {{"text.jpg"},
       "\rTransforming text.jpg  => text_opt.jpg\nNot a JPEG file: starts with 0x74 0x68\n"},
  };
  for (const FailureCase& c : cases) {
    RunResult r = run_in(dir_, kProgram, c.args, kWithoutProgress);
    std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(r.err, c.err) << what;
    EXPECT_EQ(dir_.read("a.jpg"), jpeg_) << what;
  }
  EXPECT_FALSE(dir_.exists("a_opt.jpg"));
}

TEST_F(OrvexDriver, AReadOnlyFolderIsLockedForUsersOtherThanRoot) {
  // Root may write into a folder of mode 0555, so the refusal could not be provoked.
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  ::mkdir(dir_.file("ro").c_str(), 0555);
  RunResult r = run_in(dir_, kProgram, {"-outfile", "ro/", "a.jpg"}, kWithoutProgress);
  EXPECT_EQ(r.status, 1);
  // Error 13 is EACCES. The folder can be read and entered, so it is the missing write permission
  // that the check has found.
  EXPECT_EQ(r.err, "\nCannot access output folder. Err=13\nOut= ro/\n"
                   "   File currently LOCKED by another task\n" + kPause);
}

// Ways of naming the input itself that the text comparison does not see.
TEST_F(OrvexDriver, OtherSpellingsOfTheInputAreRefusedAndTheInputKept) {
  ::symlink("a.jpg", dir_.file("link.jpg").c_str());
  ::link(dir_.file("a.jpg").c_str(), dir_.file("hard.jpg").c_str());
  // The hard link is the hardest of the four: it is neither a symbolic link nor another path to
  // the name a.jpg, so resolving paths would not reveal it. It is refused because both names lead
  // to the same file.
  const std::vector<std::string> targets = {"./a.jpg", dir_.file("a.jpg"), "link.jpg",
                                            "hard.jpg"};
  for (const std::string& target : targets) {
    RunResult r = run_in(dir_, kProgram, {"-outfile", target, "a.jpg"}, kWithoutProgress);
    EXPECT_EQ(r.status, 1) << target;
    EXPECT_EQ(r.err, kSameNames + " In= a.jpg\nOut= " + target + "\n" + kPause) << target;
    // Writing through either link would change the input's own data, hence the comparison of its
    // bytes after each refusal.
    EXPECT_EQ(dir_.read("a.jpg"), jpeg_) << target;
  }
  // A folder target keeps the input's name, so naming the input's own folder leads back to the
  // input. The text is only searched for the refusal, as the Out= spelling is not the point here.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-outfile", "./", "a.jpg"},
        std::vector<std::string>{"-outfile", "./", "-tail", "OFF", "a.jpg"},
        std::vector<std::string>{"-outfile", dir_.path() + "/", "a.jpg"}}) {
    RunResult r = run_in(dir_, kProgram, args, kWithoutProgress);
    EXPECT_EQ(r.status, 1) << args[1];
    EXPECT_NE(r.err.find(kSameNames), std::string::npos) << args[1];
    EXPECT_EQ(dir_.read("a.jpg"), jpeg_) << args[1];
  }
}

TEST_F(OrvexDriver, ThePromptAnsweredThroughAPipe) {
  // Keys typed for a run with two existing outputs, and what must follow. The count of questions
  // shows whether an answer was used for one file, for the rest of the run or not at all.
  struct PromptCase {
    std::string keys;
    int status;
    bool a_overwritten, b_overwritten;
    int questions;
  };
  // Declining is no failure, so "nn" ends with 0. "a" answers for b.jpg as well, while "e" in
  // either case and the Ctrl-C character stop the run with 1. In "x\ryn" the x and the return are
  // each asked again, y then overwrites a_opt.jpg and n keeps b_opt.jpg: four questions for two
  // files. End of input counts as a stop, so "y" still overwrites the first output before the
  // second question ends the run.
  const PromptCase cases[] = {
      {"yy", 0, true, true, 2},   {"nn", 0, false, false, 2}, {"ny", 0, false, true, 2},
      {"a", 0, true, true, 1},    {"e", 1, false, false, 1},  {"E", 1, false, false, 1},
      {"\x03", 1, false, false, 1}, {"x\ryn", 0, true, false, 4}, {"", 1, false, false, 1},
      {"y", 1, true, false, 2},
  };
  for (const PromptCase& c : cases) {
    // Reset for every row, because an earlier one may have replaced these files, and anything
    // other than "old" is taken below as overwritten.
    dir_.write("a_opt.jpg", "old");
    dir_.write("b_opt.jpg", "old");
    RunResult r =
        run_in(dir_, kProgram, {"a.jpg", "b.jpg"}, RunOptions().keys(c.keys).without_progress());
    std::string what = ::testing::PrintToString(c.keys);
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
    EXPECT_EQ(dir_.read("a_opt.jpg") != "old", c.a_overwritten) << what;
    EXPECT_EQ(dir_.read("b_opt.jpg") != "old", c.b_overwritten) << what;
    EXPECT_EQ(count_of(r.err, "already exists, overwrite it? [y/n/a/e] "), c.questions) << what;
  }
}

TEST_F(OrvexDriver, AnUnknownKeyShowsItsCodeAndAsksAgain) {
  dir_.write("a_opt.jpg", "old");
  RunResult r = run_in(dir_, kProgram, {"a.jpg"}, RunOptions().keys("xn").without_progress());
  EXPECT_EQ(r.status, 0);
  const std::string question =
      "\rOutput File: a_opt.jpg  already exists, overwrite it? [y/n/a/e] ";
  // 120 is the character code of x. After n the line is cleared but no size line appears, since
  // nothing was written.
  EXPECT_EQ(r.err, "\rTransforming a.jpg  => a_opt.jpg\n" + question + "\n\nKeycode=120\n" +
                       question + "\n\r                \r");
  EXPECT_EQ(dir_.read("a_opt.jpg"), "old");
}

TEST_F(OrvexDriver, WarningsOfTheLibraryEndTheRunWithStatusTwo) {
  FixtureImage image;
  image.width = 64;
  image.height = 64;
  std::string bytes = make_jpeg(image);
  dir_.write("cut.jpg", bytes.substr(0, bytes.size() * 2 / 3));
  // The damaged file goes first, so status 2 must outlast the good a.jpg that follows it.
  RunResult r = run_in(dir_, kProgram, {"cut.jpg", "a.jpg"}, kWithoutProgress);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("Premature end of JPEG file"), std::string::npos) << r.err;
  EXPECT_TRUE(dir_.exists("cut_opt.jpg"));
  EXPECT_TRUE(dir_.exists("a_opt.jpg"));  // the warning does not stop the batch
  // The control run: a.jpg alone gives 0, so the 2 came from cut.jpg. It needs a key because the
  // batch above has left a_opt.jpg behind.
  EXPECT_EQ(run_in(dir_, kProgram, {"a.jpg"}, RunOptions().keys("y").without_progress()).status, 0);
}

}  // namespace
