// orvelt end to end: one input per run, names derived as orvex derives them, its
// own switch minimums and suffixes, no prompt, no pause, no size line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/help_and_version.h"
#include "tests/transformer/transformer_test_support.h"

using namespace transformer_test;

namespace {

// Runs the orvelt program in a temporary folder and judges it from outside, by its exit status,
// the text on its error output and the files it leaves. The fixture puts one small JPEG and one
// scan script into a fresh folder before each test, and the larger tables run one command line per
// row in that folder. Rows therefore depend on the ones before them having cleaned up, since some
// checks compare the complete folder listing. The tests expect status 0 for a finished run, 1 for
// a refused or failed one, and 2 when the library warned but an output was still written.
const std::string kProgram = PROGRAM_ORVELT;
// It must never read a key.
const RunOptions kNoKeys = RunOptions().no_stdin().without_progress();
// Returns to the start of the line, blanks it out and returns again, so the next text starts at
// the left edge. It is compared byte for byte, so the number of blanks matters.
const std::string kClear = "\r                \r";
// Starts from kProgram, so it has to be defined after it: globals in one file are initialised from
// top to bottom. The tests compare it as a whole, as the end of a longer message, and as the first
// part of the --help text.
const std::string kUsage =
    "usage: " + kProgram + " [switches] inputfile outputfile\n"
    "Switches (names may be abbreviated):\n"
    "  -Trail str|OFF Add trailing string to name for output. [OFF=disable]\n"
    "                 eg  _tran.jpg     [default infers from other parms]\n"
    "  -Outfile name  Target (can be foldername ending in slash)\n"
    "  -copy none     Copy no extra markers from source file\n"
    "  -copy comments Copy only comment markers (default)\n"
    "  -copy all      Copy all extra markers\n"
    "  -progressive   Create progressive JPEG file\n"
    "Switches for modifying the image:\n"
    "  -grayscale     Reduce to grayscale (omit color data)\n"
    "  -flip [horizontal|vertical]  Mirror image (left-right or top-bottom)\n"
    "  -rotate [90|180|270]         Rotate image (degrees clockwise)\n"
    "  -m270          FlipHoriz + Rotate 270 transposition\n"
    "  -m90e          FlipHoriz + Rotate 90  transversal\n"
    "  -trim          Drop non-transformable edge blocks\n"
    "Switches for advanced users:\n"
    "  -restart N     Set restart interval in rows, or in blocks with B\n"
    "  -maxmemory N   Maximum memory to use (in kbytes)\n"
    "  -verbose  or  -debug   Emit debug output\n"
    "Switches for wizards:\n"
    "  -scans file    Use multi-scan analysis parms from script file\n";

class Orvelt : public ::testing::Test {
 protected:
  // The source carries one comment marker so that the copy modes can be told apart: none must
  // leave 0 of them in the output, the default must leave 1. The script describes a single scan
  // holding components 0, 1 and 2 together.
  void SetUp() override {
    FixtureImage image;
    image.comments = {"a comment"};
    jpeg_ = make_jpeg(image);
    dir_.write("a.jpg", jpeg_);
    dir_.write("scan.txt", "0 1 2;\n");
  }
  // The bytes of a.jpg as written, kept to show later that a run left its input alone or that an
  // output holds the same coefficients.
  std::string jpeg_;
  TempDir dir_;
};

TEST_F(Orvelt, UsageByteForByteWithoutAPause) {
  RunResult none = run_in(dir_, kProgram, {}, kNoKeys);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, kProgram + ": specify at least one input file\n" + kUsage);
  // Only the first entry spells out its type: the list's element type is deduced from it, and bare
  // braces would give the compiler nothing to deduce from.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-xyz", "a.jpg"}, {"-rot", "45", "a.jpg"}, {"-tail"},
        {"-restart", "70000", "a.jpg"}, {"-scans", "missing.txt", "a.jpg"}}) {
    RunResult r = run_in(dir_, kProgram, args, kNoKeys);
    EXPECT_EQ(r.status, 1) << args[0];
    // Only the end is compared, so a message may stand before the usage. The min guards the
    // subtraction: if the program printed 10 characters, the start becomes 0 and the comparison
    // fails normally, where an unsigned wrap would make substr throw.
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), kUsage.size())), kUsage)
        << args[0];
  }
  RunResult unknown = run_in(dir_, kProgram, {"-xyz", "a.jpg"}, kNoKeys);
  EXPECT_EQ(unknown.err, kUsage);  // no UNKNOWN KEYWORD line here
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-rot", "90", "-flip", "h", "a.jpg"},
        {"-au", "-rot", "90", "a.jpg"}}) {
    RunResult two = run_in(dir_, kProgram, args, kNoKeys);
    EXPECT_EQ(two.err, kProgram + ": can only do one image transformation at a time\n" + kUsage)
        << args[0];
  }
  // Columns of the 16 pixel wide image run from 0 to 15, so 16 is the first start that lies
  // outside. The size is known only once the header is read, which is why the Transforming line
  // comes before the refusal.
  RunResult outside = run_in(dir_, kProgram, {"-crop", "+16+0", "a.jpg"}, kNoKeys);
  EXPECT_EQ(outside.status, 1);
  EXPECT_EQ(outside.err, "\rTransforming a.jpg  => a_crop.jpg\n" + kProgram +
                             ": crop region +16+0 starts outside the 16x16 image\n" + kUsage);
}

struct SwitchCase {
  std::vector<std::string> args;  // the input a.jpg follows
  const char* output;             // nullptr: the usage is shown
};

// Each row of the table of differences from orvex, and the rows that stay alike.
TEST_F(Orvelt, SwitchesDifferFromOrvexWhereTheTableSays) {
  // Where several switches are given, the first one that bears a suffix names the output. Here
  // -trim bears none, so "-trim -rot 90" gives a_r090.jpg, and "-trim -crop 8x8 -rot 90" gives
  // a_crop.jpg because -crop comes before -rot.
  const SwitchCase cases[] = {
      {{"-dbg"}, nullptr},
      {{"-debug"}, "a_opt.jpg"},
      {{"-g"}, "a_opt.jpg"},  // grayscale from one letter, without a suffix
      {{"-GREY"}, "a_opt.jpg"},
      {{"-copy", "none"}, "a_opt.jpg"},
      {{"-copy", "all"}, "a_opt.jpg"},
      {{"-o", "x.jpg"}, nullptr},
      {{"-out", "x.jpg"}, nullptr},
      {{"-outf", "x.jpg"}, "x.jpg"},
      {{"-scans", "scan.txt"}, "a_multiscans.jpg"},
      {{"-trim"}, "a_opt.jpg"},
      {{"-trim", "-rot", "90"}, "a_r090.jpg"},
      {{"-rot", "90"}, "a_r090.jpg"},
      {{"-rot", "090"}, "a_r090.jpg"},
      {{"-f", "v"}, "a_FVert.jpg"},
      {{"-t"}, "a_m270.jpg"},
      {{"-m90"}, "a_m90.jpg"},
      {{"-m90e"}, "a_m90.jpg"},  // as its usage lists it
      {{"-p"}, "a_P.jpg"},
      {{"-r", "1"}, "a_rs.jpg"},
      {{"-noopt"}, "a_noopt.jpg"},
      {{"-trail", "_x.jpg"}, "a_x.jpg"},
      {{"-au"}, "a_auto.jpg"},
      {{"-cr", "8x8"}, "a_crop.jpg"},
      {{"-trim", "-crop", "8x8", "-rot", "90"}, "a_crop.jpg"},
      {{"-nog"}, "a_opt.jpg"},
      {{"-crop", "8"}, nullptr},
  };
  for (const SwitchCase& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("a.jpg");
    RunResult r = run_in(dir_, kProgram, args, kNoKeys);
    std::string what = ::testing::PrintToString(args);
    if (c.output == nullptr) {
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_EQ(r.err, kUsage) << what;
      // The listing can be this short only because the rows that succeeded removed their outputs.
      EXPECT_EQ(dir_.list(), (std::vector<std::string>{"a.jpg", "scan.txt"})) << what;
      continue;
    }
    EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
    EXPECT_TRUE(dir_.exists(c.output)) << what << " should write " << c.output;
    // Many rows write a_opt.jpg. If it stayed, the next such row would find the old file and pass
    // without having written anything.
    std::remove(dir_.file(c.output).c_str());
  }
}

TEST_F(Orvelt, GrayscaleAndCopyModesTakeEffect) {
  ASSERT_EQ(run_in(dir_, kProgram, {"-g", "-copy", "none", "a.jpg"}, kNoKeys).status, 0);
  std::string out = dir_.read("a_opt.jpg");
  // One component left means the colour channels are really gone, which the name a_opt.jpg does
  // not reveal.
  EXPECT_EQ(engine_test::decode(out).components.size(), 1u);
  EXPECT_EQ(count_segments(out, 0xFE), 0);
  ASSERT_EQ(run_in(dir_, kProgram, {"-outf", "b.jpg", "a.jpg"}, kNoKeys).status, 0);
  // No -copy switch here: the default keeps the comment that "-copy none" dropped above.
  EXPECT_EQ(count_segments(dir_.read("b.jpg"), 0xFE), 1);
}

TEST_F(Orvelt, OneInputOnlyAndAnExistingOutputIsOverwrittenWithoutAQuestion) {
  // Not a JPEG at all, so the decode further down can succeed only if the file was replaced.
  dir_.write("a_opt.jpg", "old");
  // Everything after the first input is ignored, switches included. Had "-rot 90" counted, the
  // output would be a_r090.jpg with other coefficients; b.jpg does not exist, yet nobody
  // complains.
  RunResult r = run_in(dir_, kProgram, {"a.jpg", "out.jpg", "-rot", "90", "b.jpg"}, kNoKeys);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "\rTransforming a.jpg  => a_opt.jpg\n" + kClear);  // no size line
  EXPECT_TRUE(same_coefficients(engine_test::decode(dir_.read("a_opt.jpg")),
                                engine_test::decode(jpeg_)));
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"a.jpg", "a_opt.jpg", "scan.txt"}));
}

TEST_F(Orvelt, FolderTargetsAndTheirCheck) {
  ::mkdir(dir_.file("out").c_str(), 0755);
  // A folder target without a tail keeps the input's own name, with no suffix added.
  EXPECT_EQ(run_in(dir_, kProgram, {"-outfile", "out/", "a.jpg"}, kNoKeys).status, 0);
  EXPECT_TRUE(dir_.exists("out/a.jpg"));
  // The word "default" brings back the suffix inferred from the switches, here _r180, inside the
  // target folder.
  const std::vector<std::string> trailed = {"-outfile", "out/", "-trail", "default",
                                            "-rot", "180", "a.jpg"};
  EXPECT_EQ(run_in(dir_, kProgram, trailed, kNoKeys).status, 0);
  EXPECT_TRUE(dir_.exists("out/a_r180.jpg"));
  RunResult r = run_in(dir_, kProgram, {"-outfile", "nowhere/", "a.jpg"}, kNoKeys);
  EXPECT_EQ(r.status, 1);
  // Error 2 is ENOENT. The folder is checked before the Transforming line is printed, so that line
  // is absent.
  EXPECT_EQ(r.err, "\nCannot access output folder. Err=2\nOut= nowhere/\n   Path or File Not Found\n");
}

TEST_F(Orvelt, FailuresEndWithStatusOneAndNoPause) {
  ::symlink("a.jpg", dir_.file("link.jpg").c_str());
  // The shared start of the refusal; a row appends the output name as the program put it together,
  // so "./" becomes "./a.jpg".
  const std::string same =
      "\rSAME INPUT AND OUTPUT FILE NAMES.\nFile or folder names or extension need to be "
      "different\n In= a.jpg\nOut= ";
  const std::string p = kProgram;
  struct FailureCase {
    std::vector<std::string> args;
    std::string err;
  };
  // The first four rows reach the input by the same name, by another spelling, through a symbolic
  // link and through its own folder. Comparing the names as text would catch only the first, and
  // the others would overwrite the source.
  const FailureCase cases[] = {
      {{"-tail", "OFF", "a.jpg"}, same + "a.jpg\n"},
      {{"-outfile", "./a.jpg", "a.jpg"}, same + "./a.jpg\n"},
      {{"-outfile", "link.jpg", "a.jpg"}, same + "link.jpg\n"},
      {{"-outfile", "./", "a.jpg"}, same + "./a.jpg\n"},
      {{"missing.jpg"}, "\rTransforming missing.jpg  => missing_opt.jpg\n" + p +
                            ": can't open missing.jpg\n   Path or File Not Found\n"},
      {{"-a", "a.jpg"}, p + ": sorry, arithmetic coding not supported\n"},
  };
  for (const FailureCase& c : cases) {
    RunResult r = run_in(dir_, kProgram, c.args, kNoKeys);
    std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(r.err, c.err) << what;
    // A refusal must come before the output is opened, as opening it would empty the input. Later
    // rows also need a.jpg intact.
    EXPECT_EQ(dir_.read("a.jpg"), jpeg_) << what;
  }
}

// Started without a name of its own, it calls itself orvelt, not orvane.
TEST_F(Orvelt, NamesItselfWhenStartedWithoutAName) {
  // A copy, because kNoKeys is shared and constant. The expected text below says "orvelt"
  // literally, since kProgram is the name that is being withheld.
  RunOptions options = kNoKeys;
  options.argv0 = "";
  RunResult r = run_in(dir_, kProgram, {"-quiet", "missing.jpg"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "orvelt: missing.jpg: can't open: No such file or directory\n");
}

TEST_F(Orvelt, LibraryWarningsGiveStatusTwo) {
  FixtureImage image;
  image.width = image.height = 64;
  std::string bytes = make_jpeg(image);
  // The cut has to fall in the coded image data, behind the headers. There the library warns and
  // fills in what is missing, so a complete output can still be written.
  dir_.write("cut.jpg", bytes.substr(0, bytes.size() / 2));
  RunResult r = run_in(dir_, kProgram, {"cut.jpg"}, kNoKeys);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("Premature end of JPEG file"), std::string::npos);
  EXPECT_TRUE(dir_.exists("cut_opt.jpg"));
}

TEST_F(Orvelt, DebugShowsItsBannerOnce) {
  // Two switches that both turn on debug output, to show that the second does not print the banner
  // again.
  RunResult r = run_in(dir_, kProgram, {"-verbose", "-d", "a.jpg"}, kNoKeys);
  EXPECT_EQ(r.status, 0);
  // Position 0: nothing may come before the banner.
  EXPECT_EQ(r.err.find("orvelt lossless JPEG transformer, build "), 0u) << r.err;
  EXPECT_EQ(count_of(r.err, "lossless JPEG transformer"), 1);
  // This is the library's own trace text, so the switch must also have raised the library's
  // message level.
  EXPECT_NE(r.err.find("Start of Image"), std::string::npos);
}

TEST_F(Orvelt, HelpAndVersionOnStandardOutput) {
  using namespace help_and_version;
  // The help is expected even after valid switches and with an input behind it. The listing at the
  // end shows that this input was not transformed.
  expect_help(kProgram, dir_,
              {{"--help"}, {"--help", "a.jpg"}, {"-rot", "90", "--HELP", "a.jpg"}},
              kUsage + later_switches(Section::EarlierTransformer, /*in_place_too=*/true));
  expect_version(kProgram, dir_, "a.jpg");
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"a.jpg", "scan.txt"}));
}

}  // namespace
