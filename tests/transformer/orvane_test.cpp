// orvane end to end: switches, then exactly one input and one output name; its
// own switch order (-o optimizes) and no Huffman optimisation unless asked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/help_and_version.h"
#include "tests/transformer/transformer_test_support.h"

using namespace transformer_test;

namespace {

// Runs the orvane program in a temporary folder and checks its exit status, its exact error text
// and the files it leaves. The fixture writes a valid JPEG and a scan script before each test, and
// the tests vary the command line around them. kProgram is both the program started and the prefix
// of its messages, and kUsage is built from it, so this definition has to come first. Runs are
// given no standard input, except for the one that starts orvex for comparison.
const std::string kProgram = PROGRAM_ORVANE;
// It must never read a key.
const RunOptions kNoKeys = RunOptions().no_stdin();
// Tests compare this text character by character, so spacing and line order count. Accepted
// switches such as -crop are not listed here; the help test adds their text separately.
const std::string kUsage =
    "usage: " + kProgram + " [switches] inputfile outputfile\n"
    "Switches (names may be abbreviated):\n"
    "  -copy none     Copy no extra markers from source file\n"
    "  -copy comments Copy only comment markers (default)\n"
    "  -copy all      Copy all extra markers\n"
    "  -optimize      Optimize Huffman table (smaller file, but slow compression)\n"
    "  -progressive   Create progressive JPEG file\n"
    "Switches for modifying the image:\n"
    "  -grayscale     Reduce to grayscale (omit color data)\n"
    "  -flip [horizontal|vertical]  Mirror image (left-right or top-bottom)\n"
    "  -rotate [90|180|270]         Rotate image (degrees clockwise)\n"
    "  -transpose     Transpose image\n"
    "  -transverse    Transverse transpose image\n"
    "  -trim          Drop non-transformable edge blocks\n"
    "Switches for advanced users:\n"
    "  -restart N     Set restart interval in rows, or in blocks with B\n"
    "  -maxmemory N   Maximum memory to use (in kbytes)\n"
    "  -outfile name  Specify name for output file\n"
    "  -verbose  or  -debug   Emit debug output\n"
    "Switches for wizards:\n"
    "  -scans file    Create multi-scan JPEG per script file\n";

class Orvane : public ::testing::Test {
 protected:
  // The 48x32 size is relied on by the crop message in the switch test. The script names
  // components 0, 1 and 2 in one scan, which is valid for the three-component image made here.
  void SetUp() override {
    FixtureImage image;
    image.width = 48;
    image.height = 32;
    jpeg_ = make_jpeg(image);
    dir_.write("in.jpg", jpeg_);
    dir_.write("scan.txt", "0 1 2;\n");
  }
  // The bytes as written to in.jpg, kept so that tests can tell whether a run changed its input.
  std::string jpeg_;
  TempDir dir_;
};

TEST_F(Orvane, WritesTheNamedOutputSilently) {
  RunResult r = run_in(dir_, kProgram, {"in.jpg", "out.jpg"}, kNoKeys);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");  // no announcement, progress or size line
  // Coefficients are compared and not file bytes, since the entropy coding may differ while the
  // image is the same.
  EXPECT_TRUE(same_coefficients(engine_test::decode(dir_.read("out.jpg")),
                                engine_test::decode(jpeg_)));
  // The abbreviated -outfile supplies the output name, so a single file name is left to follow the
  // switches.
  EXPECT_EQ(run_in(dir_, kProgram, {"-outf", "o.jpg", "in.jpg"}, kNoKeys).status, 0);
  EXPECT_TRUE(dir_.exists("o.jpg"));
  dir_.write("old.jpg", "old");
  // Overwritten without a question.
  EXPECT_EQ(run_in(dir_, kProgram, {"in.jpg", "old.jpg"}, kNoKeys).status, 0);
  EXPECT_NE(dir_.read("old.jpg"), "old");
}

TEST_F(Orvane, CountsItsFileNames) {
  const std::string message = kProgram + ": must name one input and one output file\n";
  // The rows have too few or too many names. With -outfile exactly one name may follow, so none
  // and two are both refused. Rows with -rot or -copy after a file name show that switches are not
  // accepted there.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"in.jpg"}, {"in.jpg", "-rot", "90"},
        {"in.jpg", "out.jpg", "more.jpg"}, {"-outfile", "o.jpg", "in.jpg", "out.jpg"},
        {"-outfile", "o.jpg"}, {"-rot", "90", "in.jpg", "out.jpg", "-copy", "all"}}) {
    RunResult r = run_in(dir_, kProgram, args, kNoKeys);
    std::string what = ::testing::PrintToString(args);
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(r.err, message + kUsage) << what;
    // The two files from the setup are all that may be there, so no row may have begun an output
    // before its names were counted.
    EXPECT_EQ(dir_.list(), (std::vector<std::string>{"in.jpg", "scan.txt"})) << what;
  }
}

struct SwitchCase {
  std::vector<std::string> args;  // in.jpg out.jpg follow
  bool accepted;
};

TEST_F(Orvane, ItsOwnSwitchTable) {
  // Several rows mark where an abbreviation becomes long enough: -m is refused and -max accepted,
  // and -out is refused here although -outf works in another test. An angle has to be written as
  // expected, so 90 passes and 090 does not. A restart interval of 70000 is more than its 16-bit
  // field can hold. Two transforms in one command are refused, as in -rot 90 with -f v.
  const SwitchCase cases[] = {
      {{"-o"}, true},           {{"-OPTIMISE"}, true},     {{"-out", "x.jpg"}, false},
      {{"-dbg"}, false},        {{"-d"}, true},            {{"-v"}, true},
      {{"-g"}, true},           {{"-grey"}, true},         {{"-m"}, false},
      {{"-max", "100"}, true},  {{"-rot", "90"}, true},    {{"-rot", "090"}, false},
      {{"-rot", "180"}, true},  {{"-ro", "270"}, true},    {{"-t"}, true},
      {{"-transv"}, true},      {{"-transver"}, true},     {{"-trans"}, true},
      {{"-tri"}, true},         {{"-m270"}, false},        {{"-m90"}, false},
      {{"-nooptimize"}, false}, {{"-tail", "x"}, false},   {{"-p"}, true},
      {{"-r", "2b"}, true},     {{"-r", "70000"}, false},  {{"-s", "scan.txt"}, true},
      {{"-c", "n"}, true},      {{"-c", "x"}, false},      {{"-f", "h"}, true},
      {{"-flip"}, false},       {{"-xyz"}, false},         {{"-rot", "90", "-f", "v"}, false},
      {{"-au"}, true},          {{"-cr", "8x8"}, true},    {{"-nog"}, true},
      {{"-cr", "x"}, false},    {{"-au", "-t"}, false},    {{"-no"}, false},
  };
  for (const SwitchCase& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"in.jpg", "out.jpg"});
    RunResult r = run_in(dir_, kProgram, args, kNoKeys);
    std::string what = ::testing::PrintToString(args);
    EXPECT_EQ(r.status, c.accepted ? 0 : 1) << what << "\n" << r.err;
    if (!c.accepted) {
      // This compares the end of the error text, since some refusals print a line before the
      // usage. The min keeps the start from wrapping below zero when the text is shorter than the
      // usage, where substr would throw; such a text is then compared whole and fails.
      EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), kUsage.size())), kUsage)
          << what;
    }
    // Each row starts without an output, so a file from an accepted row cannot affect the next
    // one. For refused rows there is nothing to remove, and the result is ignored.
    std::remove(dir_.file("out.jpg").c_str());
  }
  RunResult unknown = run_in(dir_, kProgram, {"-xyz", "in.jpg", "out.jpg"}, kNoKeys);
  EXPECT_EQ(unknown.err, kUsage);  // no UNKNOWN KEYWORD line
  // Rows run from 0 to 31, so an offset of 32 is the first one outside the image and tests the
  // limit exactly.
  RunResult outside = run_in(dir_, kProgram, {"-crop", "+0+32", "in.jpg", "out.jpg"}, kNoKeys);
  EXPECT_EQ(outside.status, 1);
  EXPECT_EQ(outside.err,
            kProgram + ": crop region +0+32 starts outside the 48x32 image\n" + kUsage);
  RunResult arithmetic = run_in(dir_, kProgram, {"-a", "in.jpg", "out.jpg"}, kNoKeys);
  EXPECT_EQ(arithmetic.status, 1);
  // Unlike the refusals above, this one ends after its message, without the usage.
  EXPECT_EQ(arithmetic.err, kProgram + ": sorry, arithmetic coding not supported\n");
}

// The script is read only once the output is begun: the run ends with the usage and
// removes that output again.
TEST_F(Orvane, AnUnreadableScanScriptShowsTheUsage) {
  ::mkdir(dir_.file("folder").c_str(), 0755);
  // The two names fail in different ways: one does not exist, while the other exists but has no
  // text to read. Both must give the same message.
  for (const char* script : {"missing.txt", "folder"}) {
    RunResult r = run_in(dir_, kProgram, {"-scans", script, "in.jpg", "out.jpg"}, kNoKeys);
    EXPECT_EQ(r.status, 1) << script;
    EXPECT_EQ(r.err, "Can't open scan definition file " + std::string(script) + "\n" + kUsage)
        << script;
    // The listing is exact, so an out.jpg left half written would fail here.
    EXPECT_EQ(dir_.list(), (std::vector<std::string>{"folder", "in.jpg", "scan.txt"})) << script;
    EXPECT_EQ(dir_.read("in.jpg"), jpeg_) << script;
  }
}

TEST_F(Orvane, HuffmanOptimisationOnlyWhenAsked) {
  ASSERT_EQ(run_in(dir_, kProgram, {"in.jpg", "plain.jpg"}, kNoKeys).status, 0);
  ASSERT_EQ(run_in(dir_, kProgram, {"-o", "in.jpg", "optimized.jpg"}, kNoKeys).status, 0);
  // The comparison is strict, so it also shows that the plain run did not optimise: otherwise both
  // files would have the same size.
  EXPECT_LT(dir_.read("optimized.jpg").size(), dir_.read("plain.jpg").size());
  // orvex optimises by default and then writes the same file.
  ASSERT_EQ(run_in(dir_, PROGRAM_ORVEX, {"-outfile", "orvex.jpg", "in.jpg"}).status, 0);
  // Equal bytes are a stronger check than equal coefficients: tables, markers and entropy coding
  // must agree as well.
  EXPECT_EQ(dir_.read("orvex.jpg"), dir_.read("optimized.jpg"));
}

TEST_F(Orvane, RefusesToWriteOverItsInput) {
  ::symlink("in.jpg", dir_.file("link.jpg").c_str());
  // The same file is named directly, through ./, through a symbolic link and by the path from
  // dir_.file. Comparing the names as text would catch the first pair and miss others.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"in.jpg", "in.jpg"}, {"in.jpg", "./in.jpg"},
        {"in.jpg", "link.jpg"}, {"-outfile", dir_.file("in.jpg"), "in.jpg"}}) {
    RunResult r = run_in(dir_, kProgram, args, kNoKeys);
    std::string what = ::testing::PrintToString(args);
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(r.err, kProgram + ": input and output are the same file\n") << what;
    // The bytes are checked as well as the message, because opening the output for writing first
    // would already have emptied the input.
    EXPECT_EQ(dir_.read("in.jpg"), jpeg_) << what;
  }
}

TEST_F(Orvane, OpenFailuresHaveNoErrorText) {
  RunResult r = run_in(dir_, kProgram, {"missing.jpg", "out.jpg"}, kNoKeys);
  EXPECT_EQ(r.status, 1);
  // Exact equality shows that nothing follows the file name, neither a reason nor the usage.
  EXPECT_EQ(r.err, kProgram + ": can't open missing.jpg\n");
  r = run_in(dir_, kProgram, {"in.jpg", "nowhere/out.jpg"}, kNoKeys);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kProgram + ": can't open nowhere/out.jpg\n");
}

TEST_F(Orvane, LibraryWarningsGiveStatusTwo) {
  // Half the file has to reach into the scan data for this test to work. A cut in the headers
  // would stop the library with status 1, with no output to look for.
  dir_.write("cut.jpg", jpeg_.substr(0, jpeg_.size() / 2));
  RunResult r = run_in(dir_, kProgram, {"cut.jpg", "out.jpg"}, kNoKeys);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("Premature end of JPEG file"), std::string::npos);
  EXPECT_TRUE(dir_.exists("out.jpg"));
}

TEST_F(Orvane, DebugShowsItsBannerOnce) {
  RunResult r = run_in(dir_, kProgram, {"-v", "-debug", "in.jpg", "out.jpg"}, kNoKeys);
  EXPECT_EQ(r.status, 0);
  // A position of 0 means that the banner comes before all other debug text. Both spellings of the
  // switch are given, and the count below shows that the second does not print it again.
  EXPECT_EQ(r.err.find("orvane lossless JPEG transformer, build "), 0u) << r.err;
  EXPECT_EQ(count_of(r.err, "lossless JPEG transformer"), 1);
}

TEST_F(Orvane, HelpAndVersionOnStandardOutput) {
  using namespace help_and_version;
  // Help has to win over file names that follow it and over a switch that stands before it.
  expect_help(kProgram, dir_,
              {{"--help"}, {"--help", "in.jpg", "out.jpg"}, {"-o", "--help"}},
              kUsage + later_switches(Section::EarlierTransformer));
  expect_version(kProgram, dir_, "in.jpg");
  // One of the help commands names out.jpg, so the unchanged listing shows that asking for help
  // does not also run the transform.
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"in.jpg", "scan.txt"}));
}

}  // namespace
