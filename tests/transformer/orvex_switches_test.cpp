// orvex's command line end to end: short forms, output names from switch sets,
// and the usage text of every topic.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>

#include "tests/support/help_and_version.h"
#include "tests/transformer/transformer_test_support.h"

using namespace transformer_test;

namespace {

// Feeds orvex tables of command lines in a temporary folder and checks which output name or which
// usage text comes back. Accepted lines are judged by status and by the file that appears, refused
// ones by their exact error text and mostly by a folder listing that has not changed. The expected
// usage is stored per topic and joined with the pause prompt by one helper, so a row needs to name
// only its topic. Rows share the fixture's folder, so the loops delete what a row wrote before the
// next one runs. The last tests cover errors that show only after the input's header is read or
// the output is opened, and then the help and version switches.
const std::string kProgram = PROGRAM_ORVEX;

// The usage text of each topic, byte for byte as orvex prints it before its pause.
const std::map<std::string, std::string> kUsage = {
    {"full",
     "usage: " PROGRAM_ORVEX " [switches] inputfiles   (may contain wild cards)\n"
     "Switches (Abbreviations in capitals):\n"
     "  -tail [string|OFF]  Add trailing string to name for output. [OFF=disable]\n"
     "                      eg  _tran.jpg     [default infers from other parms]\n"
     "  -Outfile name  Target (can be foldername ending in slash)\n"
     "  -Progressive   Progressive format - good for Net\n"
     "  -Copy [None|Comments|All]   Which extra markers to copy from source\n"
     "  -GRayscale     Reduce to grayscale (omit color data)\n"
     "  -Flip [Horizontal|Vertical]  Mirror image (left-right or top-bottom)\n"
     "  -ROtate [90|180|270]         Rotate image (degrees clockwise)\n"
     "  -m270          FlipHoriz + Rotate 270 transposition\n"
     "  -m90e          FlipHoriz + Rotate 90  transversal\n"
     "  -trim          Drop non-transformable edge blocks\n"
     "Switches for advanced users:\n"
     "  -Restart N     Set restart interval in rows, or in blocks with B\n"
     "  -MAXmemory N   Maximum memory to use (in kbytes)\n"
     "  -Scans file    Use multi-scan analysis parms from script file\n"},
    {"no input", "usage: " PROGRAM_ORVEX " [switches] inputfiles   (may contain wild cards)\n"},
    {"output",
     "  -tail [string|OFF]  Add trailing string to name for output. [OFF=disable]\n"
     "                      eg  _tran.jpg     [default infers from other parms]\n"
     "  -Outfile name  Target (can be foldername ending in slash)\n"},
    {"copy", "  -Copy [None|Comments|All]   Which extra markers to copy from source\n"},
    {"transform",
     "Switches for modifying the image:\n"
     "  -GRayscale     Reduce to grayscale (omit color data)\n"
     "  -Flip [Horizontal|Vertical]  Mirror image (left-right or top-bottom)\n"
     "  -ROtate [90|180|270]         Rotate image (degrees clockwise)\n"
     "  -m270          FlipHoriz + Rotate 270 transposition\n"
     "  -m90e          FlipHoriz + Rotate 90  transversal\n"
     "  -trim          Drop non-transformable edge blocks\n"},
    {"advanced",
     "Switches for advanced users:\n"
     "  -Restart N     Set restart interval in rows, or in blocks with B\n"
     "  -MAXmemory N   Maximum memory to use (in kbytes)\n"},
    {"scans", "  -Scans file    Use multi-scan analysis parms from script file\n"},
};

// An unknown topic makes at() throw, so a mistyped row fails loudly. The pause prompt follows the
// text of every topic, which is why it is added here and not stored in the map.
std::string usage(const std::string& topic) { return kUsage.at(topic) + kPause; }

class OrvexSwitches : public ::testing::Test {
 protected:
  // These three names, a.jpg, out and scan.txt, are what the folder listings below expect, so
  // anything added here has to be added there too. The folder "out" serves as a target for
  // -outfile.
  void SetUp() override {
    dir_.write("a.jpg", make_jpeg(FixtureImage{}));
    dir_.write("scan.txt", "0 1 2;\n");
    ::mkdir(dir_.file("out").c_str(), 0755);
  }
  TempDir dir_;
};

// Paths are relative to the test folder. Where input and output are the same text, the row stands
// for a refusal, which SwitchSetsAndTheNamesTheyGive treats separately.
struct NameCase {
  std::vector<std::string> args;  // the input follows them
  const char* input;
  const char* output;
};

TEST_F(OrvexSwitches, ShortFormsThatAreAccepted) {
  // Several words share their first letters, and the suffix tells which one was chosen. So -t, -tr
  // and -trans give _m270, -transv gives _m90 and -tri gives _trim; likewise -r is the restart
  // switch while -ro already rotates. Switches without a suffix, such as -d or -nogps, show only
  // that they were accepted, through a_opt.jpg.
  const NameCase cases[] = {
      {{"-t"}, "a.jpg", "a_m270.jpg"},          {{"-tr"}, "a.jpg", "a_m270.jpg"},
      {{"-trans"}, "a.jpg", "a_m270.jpg"},      {{"-transv"}, "a.jpg", "a_m90.jpg"},
      {{"-tri"}, "a.jpg", "a_trim.jpg"},        {{"-r", "1"}, "a.jpg", "a_rs.jpg"},
      {{"-ro", "90"}, "a.jpg", "a_r090.jpg"},   {{"-ROT", "180"}, "a.jpg", "a_r180.jpg"},
      {{"-rotate", "090"}, "a.jpg", "a_r090.jpg"}, {{"-ro", "270"}, "a.jpg", "a_r270.jpg"},
      {{"-o", "x.jpg"}, "a.jpg", "x.jpg"},      {{"-opt"}, "a.jpg", "a_opt.jpg"},
      {{"-OPTIMISE"}, "a.jpg", "a_opt.jpg"},    {{"-s", "scan.txt"}, "a.jpg", "a_sc.jpg"},
      {{"-gr"}, "a.jpg", "a_gray.jpg"},         {{"-GREY"}, "a.jpg", "a_gray.jpg"},
      {{"-noopt"}, "a.jpg", "a_noopt.jpg"},     {{"-NOOPTIMISE"}, "a.jpg", "a_noopt.jpg"},
      {{"-c", "n"}, "a.jpg", "a_c0.jpg"},       {{"-C", "COM"}, "a.jpg", "a_cc.jpg"},
      {{"-c", "a"}, "a.jpg", "a_opt.jpg"},      {{"-f", "h"}, "a.jpg", "a_FHor.jpg"},
      {{"-F", "Vert"}, "a.jpg", "a_FVert.jpg"}, {{"-p"}, "a.jpg", "a_P.jpg"},
      {{"-max", "500"}, "a.jpg", "a_opt.jpg"},  {{"-m270"}, "a.jpg", "a_m270.jpg"},
      {{"-m90"}, "a.jpg", "a_m90.jpg"},         {{"-M090"}, "a.jpg", "a_m90.jpg"},
      {{"-transve"}, "a.jpg", "a_m90.jpg"},     {{"-trail", "_x.jpg"}, "a.jpg", "a_x.jpg"},
      {{"-TAIL", "_y.jpg"}, "a.jpg", "a_y.jpg"}, {{"-d"}, "a.jpg", "a_opt.jpg"},
      {{"-db"}, "a.jpg", "a_opt.jpg"},          {{"-V"}, "a.jpg", "a_opt.jpg"},
      {{"-m90e"}, "a.jpg", "a_m90.jpg"},        {{"-M90E"}, "a.jpg", "a_m90.jpg"},
      {{"-qui"}, "a.jpg", "a_opt.jpg"},         {{"-QUIET"}, "a.jpg", "a_opt.jpg"},
      {{"-au"}, "a.jpg", "a_auto.jpg"},         {{"-AUTOROTATE"}, "a.jpg", "a_auto.jpg"},
      {{"-cr", "8x8"}, "a.jpg", "a_crop.jpg"},  {{"-CROP", "+8+0"}, "a.jpg", "a_crop.jpg"},
      {{"-nog"}, "a.jpg", "a_opt.jpg"},         {{"-NOGPS"}, "a.jpg", "a_opt.jpg"},
  };
  for (const NameCase& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(c.input);
    RunResult r = run_in(dir_, kProgram, args, kWithoutProgress);
    EXPECT_EQ(r.status, 0) << args[0] << "\n" << r.err;
    EXPECT_TRUE(dir_.exists(c.output)) << args[0] << " should write " << c.output;
    // More than ten rows write a_opt.jpg; a leftover would let the next one pass without writing.
    std::remove(dir_.file(c.output).c_str());
  }
}

TEST_F(OrvexSwitches, ShortFormsThatMatchNothing) {
  // Near misses on both sides: words a letter too short, such as -g or -op, words a letter too
  // long, such as -rotates or -m90ex, and forms with the wrong number of dashes, such as --helps
  // or -version. A lone "-" is a switch with an empty name, not an input.
  for (const char* word : {"-g", "-m", "-n", "-op", "-m90ex", "-ma", "-noop", "-tai", "-trai",
                           "-m27", "-rotates", "-", "-xyz", "--hel", "--helps", "--versio",
                           "-help", "-version", "-q", "-qu", "-quiets", "-no", "-autorotated",
                           "-crops"}) {
    RunResult r = run_in(dir_, kProgram, {word, "a.jpg"}, kWithoutProgress);
    EXPECT_EQ(r.status, 1) << word;
    // Skipping one character drops just the first dash, as the program does: "-xyz" is reported as
    // "xyz", "--hel" as "-hel", and "-" as nothing after the space.
    EXPECT_EQ(r.err, "\n" + kProgram + ": UNKNOWN KEYWORD " + std::string(word + 1) + "\n\n" +
                         usage("full"))
        << word;
    // A valid input follows the bad word, yet nothing may be written for it.
    EXPECT_EQ(dir_.list(), (std::vector<std::string>{"a.jpg", "out", "scan.txt"})) << word;
  }
}

// The usage lists -m90e beside -m270: it is the transverse, with its suffix.
TEST_F(OrvexSwitches, M90eTransversesAsTheUsageSays) {
  // Both runs would write a_m90.jpg, so the tails give them separate names and the two files can
  // be compared whole.
  ASSERT_EQ(run_in(dir_, kProgram, {"-m90e", "-tail", "_e.jpg", "a.jpg"}).status, 0);
  ASSERT_EQ(run_in(dir_, kProgram, {"-transverse", "-tail", "_t.jpg", "a.jpg"}).status, 0);
  EXPECT_EQ(dir_.read("a_e.jpg"), dir_.read("a_t.jpg"));
}

TEST_F(OrvexSwitches, ArithmeticIsRefusedWithoutUsageOrPause) {
  for (const char* word : {"-a", "-ARITH", "-arithmetic"}) {
    RunResult r = run_in(dir_, kProgram, {word, "a.jpg"}, kWithoutProgress);
    EXPECT_EQ(r.status, 1);
    // The complete error text: no Transforming line either, so the refusal comes before the input
    // is taken up.
    EXPECT_EQ(r.err, kProgram + ": sorry, arithmetic coding not supported\n");
  }
}

TEST_F(OrvexSwitches, SwitchSetsAndTheNamesTheyGive) {
  ::mkdir(dir_.file("pic.dir").c_str(), 0755);
  // A name without an extension in a folder whose name has a dot. Searching the whole path for the
  // last dot would cut it at "pic" and give pic_opt.jpg.
  dir_.write("pic.dir/photo", make_jpeg(FixtureImage{}));
  ::mkdir(dir_.file("sub").c_str(), 0755);
  // An input in a subfolder, to show that a folder target replaces the input's folder: sub/b.jpg
  // becomes out/b.jpg, not out/sub/b.jpg.
  dir_.write("sub/b.jpg", make_jpeg(FixtureImage{}));
  // The first switch with a suffix wins, but for tails the last one does: "_1" and then "_2.jpg"
  // gives a_2.jpg. In "-opt -trim -rot 90", -opt claims no name, so -trim does, and the rotation
  // comes too late. A target that is a file beats a tail; a target that is a folder combines with
  // it, so "out/" and ".x" give out/a.x.
  const NameCase cases[] = {
      // The first suffix-bearing switch names the file.
      {{"-copy", "none", "-rot", "90"}, "a.jpg", "a_c0.jpg"},
      {{"-rot", "90", "-copy", "none"}, "a.jpg", "a_r090.jpg"},
      {{"-copy", "all"}, "a.jpg", "a_opt.jpg"},
      {{"-copy", "all", "-rot", "270"}, "a.jpg", "a_r270.jpg"},
      {{"-opt", "-trim", "-rot", "90"}, "a.jpg", "a_trim.jpg"},
      {{"-restart", "2", "-p"}, "a.jpg", "a_rs.jpg"},
      {{"-rot", "90", "-rot", "90"}, "a.jpg", "a_r090.jpg"},
      {{"-gr", "-noopt"}, "a.jpg", "a_gray.jpg"},
      {{"-crop", "8x8", "-rot", "90"}, "a.jpg", "a_crop.jpg"},
      {{"-rot", "90", "-crop", "8x8"}, "a.jpg", "a_r090.jpg"},
      {{"-autorotate", "-crop", "8x8"}, "a.jpg", "a_auto.jpg"},
      {{"-crop", "8x8", "-autorotate"}, "a.jpg", "a_crop.jpg"},
      {{"-copy", "all", "-autorotate"}, "a.jpg", "a_auto.jpg"},
      {{"-nogps", "-trim"}, "a.jpg", "a_trim.jpg"},
      // Tails.
      {{"-tail", "_t.jpg", "-rot", "90"}, "a.jpg", "a_t.jpg"},
      {{"-tail", "default", "-rot", "90"}, "a.jpg", "a_r090.jpg"},
      {{"-tail", "DEFAULT"}, "a.jpg", "a_opt.jpg"},
      {{"-tail", "_1", "-tail", "_2.jpg"}, "a.jpg", "a_2.jpg"},
      {{}, "pic.dir/photo", "pic.dir/photo_opt.jpg"},  // a folder's '.' is no extension
      {{"-rot", "90"}, "pic.dir/photo", "pic.dir/photo_r090.jpg"},
      {{"-tail", "OFF"}, "pic.dir/photo", "pic.dir/photo"},
      // Targets.
      {{"-outfile", "r.jpg", "-tail", "_t.jpg"}, "a.jpg", "r.jpg"},
      {{"-outfile", "out/"}, "a.jpg", "out/a.jpg"},
      {{"-outfile", "out/"}, "sub/b.jpg", "out/b.jpg"},
      {{"-outfile", "out/", "-tail", "default", "-rot", "90"}, "a.jpg", "out/a_r090.jpg"},
      {{"-outfile", "out/", "-tail", "off"}, "a.jpg", "out/a.jpg"},
      {{"-outfile", "out/", "-tail", ".x"}, "a.jpg", "out/a.x"},
      {{"-o", "-x.jpg"}, "a.jpg", "-x.jpg"},  // a value is taken whatever it looks like
  };
  for (const NameCase& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(c.input);
    RunResult r = run_in(dir_, kProgram, args, kWithoutProgress);
    std::string what = ::testing::PrintToString(args);
    // One of the two char pointers is made a string so that the text is compared, not the
    // addresses. Only the row with "-tail OFF" on pic.dir/photo has equal names, and the program
    // must refuse it with status 1.
    EXPECT_EQ(r.status, c.input == std::string(c.output) ? 1 : 0) << what << "\n" << r.err;
    // For that row the output is the source itself, so the removal at the end of the loop would
    // delete an input.
    if (c.input == std::string(c.output)) continue;
    EXPECT_TRUE(dir_.exists(c.output)) << what << " should write " << c.output;
    // Searched for rather than compared whole, so other progress text around the line does not
    // matter.
    EXPECT_NE(r.err.find("Transforming " + std::string(c.input) + "  => " + c.output + "\n"),
              std::string::npos)
        << what << "\n" << r.err;
    std::remove(dir_.file(c.output).c_str());
  }
}

// One command line that must end in usage; the topic is a key of kUsage.
struct UsageCase {
  std::vector<std::string> args;
  std::string message;  // printed before the usage lines
  const char* topic;
};

TEST_F(OrvexSwitches, UsageTopicsByteForByte) {
  const std::string p = kProgram;
  // With no arguments the full text appears; with switches but no input, or an empty argument as
  // the input, a message and one line do. A missing or bad value shows just the topic of its
  // switch. The numbers sit at the edges: 65536 is one more than 16 bits can hold, and "-1" is
  // taken as the value of -restart or -scanlimit, not as a switch, and then refused. A crop needs
  // both offsets or neither, so "10x10+5" fails.
  const UsageCase cases[] = {
      {{}, "", "full"},
      {{"-rot", "90"}, p + ": specify at least one input file\n", "no input"},
      {{""}, p + ": specify at least one input file\n", "no input"},
      {{"-tail"}, "", "output"},
      {{"-trail"}, "", "output"},
      {{"-outfile"}, "", "output"},
      {{"-copy"}, "", "copy"},
      {{"-copy", "some", "a.jpg"}, "", "copy"},
      {{"-rot"}, "", "transform"},
      {{"-rot", "45", "a.jpg"}, "", "transform"},
      {{"-rot", "9", "a.jpg"}, "", "transform"},
      {{"-flip", "diagonal", "a.jpg"}, "", "transform"},
      {{"-rot", "90", "-flip", "h", "a.jpg"},
       p + ": can only do one image transformation at a time\n", "transform"},
      {{"-transpose", "-m90", "a.jpg"}, p + ": can only do one image transformation at a time\n",
       "transform"},
      {{"-autorotate", "-rot", "90", "a.jpg"},
       p + ": can only do one image transformation at a time\n", "transform"},
      {{"-m90", "-au", "a.jpg"}, p + ": can only do one image transformation at a time\n", "transform"},
      {{"-crop"}, "", "transform"},
      {{"-crop", "10x", "a.jpg"}, "", "transform"},
      {{"-crop", "0x10+0+0", "a.jpg"}, "", "transform"},
      {{"-crop", "10x10+5", "a.jpg"}, "", "transform"},
      {{"-crop", "-10x10", "a.jpg"}, "", "transform"},
      {{"-restart", "65536", "a.jpg"}, "", "advanced"},
      {{"-restart", "-1", "a.jpg"}, "", "advanced"},
      {{"-restart", "b", "a.jpg"}, "", "advanced"},
      {{"-max", "k", "a.jpg"}, "", "advanced"},
      {{"-maxmemory"}, "", "advanced"},
      {{"-scanlimit", "-1", "a.jpg"}, "", "advanced"},
      {{"-scanl", "x", "a.jpg"}, "", "advanced"},
      {{"-SCANLIMIT"}, "", "advanced"},
      {{"-scans"}, "", "scans"},
  };
  for (const UsageCase& c : cases) {
    RunResult r = run_in(dir_, kProgram, c.args, kWithoutProgress);
    std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 1) << what;
    // Equality leaves no room for a Transforming line, so these errors must be found before any
    // file is opened for output.
    EXPECT_EQ(r.err, c.message + usage(c.topic)) << what;
    EXPECT_EQ(dir_.list(), (std::vector<std::string>{"a.jpg", "out", "scan.txt"})) << what;
  }
}

// Where a region lies is known once the file's header is read: in the pixels of the
// transformed image, after any trim.
TEST_F(OrvexSwitches, ACropThatStartsOutsideTheImageIsRefusedWithTheImagesSize) {
  // Neither side is a multiple of 16, so a trim has something to drop, and the sides differ, so a
  // rotation shows in the reported size.
  FixtureImage image;
  image.width = 52;
  image.height = 36;
  dir_.write("p.jpg", make_jpeg(image));
  struct RefusalCase {
    std::vector<std::string> args;
    const char* output;
    const char* message;
  };
  // Turned by 90 degrees, 52x36 becomes 36x52, so a start at column 40 is outside although it
  // would fit the source. With -trim the width of 36 drops to the 32 that whole blocks fill, and
  // 33 is refused while 52 stays as it is. The start 4294967295 is the largest 32-bit unsigned
  // value and must not wrap round into the image.
  const RefusalCase cases[] = {
      {{"-crop", "+52+0"}, "p_crop.jpg", "crop region +52+0 starts outside the 52x36 image"},
      {{"-crop", "10x10+0+36"}, "p_crop.jpg",
       "crop region 10x10+0+36 starts outside the 52x36 image"},
      {{"-crop", "1x1+4294967295+0"}, "p_crop.jpg",
       "crop region 1x1+4294967295+0 starts outside the 52x36 image"},
      {{"-rot", "90", "-crop", "+40+0"}, "p_r090.jpg",
       "crop region +40+0 starts outside the 36x52 image"},
      {{"-trim", "-rot", "90", "-crop", "+33+0"}, "p_trim.jpg",
       "crop region +33+0 starts outside the 32x52 image"},
  };
  const std::string p = kProgram;
  for (const RefusalCase& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("p.jpg");
    RunResult r = run_in(dir_, kProgram, args, kWithoutProgress);
    std::string what = ::testing::PrintToString(args);
    EXPECT_EQ(r.status, 1) << what;
    // The Transforming line stands first because the header is read after it is printed. The size
    // in the message is that of the transformed image.
    EXPECT_EQ(r.err, "\rTransforming p.jpg  => " + std::string(c.output) + "\n" + p + ": " +
                         c.message + "\n" + usage("transform"))
        << what;
    std::remove(dir_.file(c.output).c_str());
  }
  // The opposite case: row 40 lies below the 36 rows of the source but within the 52 rows of the
  // rotated image, so the region must be measured after the turn.
  RunResult inside = run_in(dir_, kProgram, {"-rot", "90", "-crop", "+0+40", "p.jpg"});
  EXPECT_EQ(inside.status, 0) << inside.err;
}

TEST_F(OrvexSwitches, AnUnreadableScanScriptIsFoundAfterTheOutputIsOpened) {
  RunResult r = run_in(dir_, kProgram, {"-scans", "missing.txt", "a.jpg"}, kWithoutProgress);
  EXPECT_EQ(r.status, 1);
  // The script is read after the Transforming line, unlike a bad value, which is refused before
  // it. This message also lacks the program's name in front.
  EXPECT_EQ(r.err, "\rTransforming a.jpg  => a_sc.jpg\n"
                   "Can't open scan definition file missing.txt\n" +
                       usage("scans"));
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"a.jpg", "out", "scan.txt"}))
      << "the output begun is removed again";
}

// --help and --version stop the run where they stand, before the input after them.
TEST_F(OrvexSwitches, HelpAndVersionOnStandardOutput) {
  using namespace help_and_version;
  // usage() adds the pause prompt, which has to come off again because help does not wait for a
  // key. The last case has no input at all, so --help must win over the complaint about a missing
  // one.
  expect_help(
      kProgram, dir_,
      {{"--help"}, {"--HELP", "a.jpg"}, {"-rot", "90", "--help", "a.jpg"}, {"-c", "a", "--help"}},
      without_pause(usage("full"), kPause) + later_switches(Section::Transformer));
  expect_version(kProgram, dir_, "a.jpg");
  // Some of the command lines above name a.jpg; no output beside it means none of them went on to
  // transform it.
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"a.jpg", "out", "scan.txt"}));
}

}  // namespace
