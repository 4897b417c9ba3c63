// orvex's command line end to end: short forms, output names from switch sets,
// and the usage text of every topic.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/transformer/transformer_test_support.h"

using namespace transformer_test;

namespace {

const std::string kProgram = PROGRAM_ORVEX;

// The usage text, line by line, with the topics that print each line.
struct Line {
  const char* text;
  const char* topics;
};
const Line kUsage[] = {
    {"usage: " PROGRAM_ORVEX " [switches] inputfiles   (may contain wild cards)\n", "01"},
    {"Switches (Abbreviations in capitals):\n", "0"},
    {"  -tail [string|OFF]  Add trailing string to name for output. [OFF=disable]\n", "0o"},
    {"                      eg  _tran.jpg     [default infers from other parms]\n", "0o"},
    {"  -Outfile name  Target (can be foldername ending in slash)\n", "0o"},
    {"  -Progressive   Progressive format - good for Net\n", "0"},
    {"  -Copy [None|Comments|All]   Which extra markers to copy from source\n", "0c"},
    {"Switches for modifying the image:\n", "m"},
    {"  -GRayscale     Reduce to grayscale (omit color data)\n", "0m"},
    {"  -Flip [Horizontal|Vertical]  Mirror image (left-right or top-bottom)\n", "0m"},
    {"  -ROtate [90|180|270]         Rotate image (degrees clockwise)\n", "0m"},
    {"  -m270          FlipHoriz + Rotate 270 transposition\n", "0m"},
    {"  -m90e          FlipHoriz + Rotate 90  transversal\n", "0m"},
    {"  -trim          Drop non-transformable edge blocks\n", "0m"},
    {"Switches for advanced users:\n", "0a"},
    {"  -Restart N     Set restart interval in rows, or in blocks with B\n", "0a"},
    {"  -MAXmemory N   Maximum memory to use (in kbytes)\n", "0a"},
    {"  -SCANLimit N   Refuse files of more than N scans (1000; 0: no limit)\n", "0a"},
    {"  -Scans file    Use multi-scan analysis parms from script file\n", "0w"},
};

std::string usage(char topic) {
  std::string text;
  for (const Line& line : kUsage) {
    if (std::string(line.topics).find(topic) != std::string::npos) text += line.text;
  }
  return text + kPause;
}

class OrvexSwitches : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("a.jpg", make_jpeg(FixtureImage{}));
    dir_.write("scan.txt", "0 1 2;\n");
    ::mkdir(dir_.file("out").c_str(), 0755);
  }
  RunResult run(const std::vector<std::string>& args) {
    RunOptions options;
    options.working_dir = dir_.path();
    RunResult result = run_program(kProgram, args, options);
    result.err = strip_progress(result.err);
    return result;
  }
  TempDir dir_;
};

struct NameCase {
  std::vector<std::string> args;  // the input follows them
  const char* input;
  const char* output;
};

TEST_F(OrvexSwitches, ShortFormsThatAreAccepted) {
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
  };
  for (const NameCase& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(c.input);
    RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << args[0] << "\n" << r.err;
    EXPECT_TRUE(dir_.exists(c.output)) << args[0] << " should write " << c.output;
    std::remove(dir_.file(c.output).c_str());
  }
}

TEST_F(OrvexSwitches, ShortFormsThatMatchNothing) {
  for (const char* word : {"-g", "-m", "-n", "-op", "-m90e", "-ma", "-noop", "-tai", "-trai",
                           "-m27", "-rotates", "-", "-xyz"}) {
    RunResult r = run({word, "a.jpg"});
    EXPECT_EQ(r.status, 1) << word;
    EXPECT_EQ(r.err, "\n" + kProgram + ": UNKNOWN KEYWORD " + std::string(word + 1) + "\n\n" +
                         usage('0'))
        << word;
    EXPECT_EQ(dir_.list(), (std::vector<std::string>{"a.jpg", "out", "scan.txt"})) << word;
  }
}

TEST_F(OrvexSwitches, ArithmeticIsRefusedWithoutUsageOrPause) {
  for (const char* word : {"-a", "-ARITH", "-arithmetic"}) {
    RunResult r = run({word, "a.jpg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kProgram + ": sorry, arithmetic coding not supported\n");
  }
}

TEST_F(OrvexSwitches, SwitchSetsAndTheNamesTheyGive) {
  ::mkdir(dir_.file("pic.dir").c_str(), 0755);
  dir_.write("pic.dir/photo", make_jpeg(FixtureImage{}));
  ::mkdir(dir_.file("sub").c_str(), 0755);
  dir_.write("sub/b.jpg", make_jpeg(FixtureImage{}));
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
    RunResult r = run(args);
    std::string what = ::testing::PrintToString(args);
    EXPECT_EQ(r.status, c.input == std::string(c.output) ? 1 : 0) << what << "\n" << r.err;
    if (c.input == std::string(c.output)) continue;
    EXPECT_TRUE(dir_.exists(c.output)) << what << " should write " << c.output;
    EXPECT_NE(r.err.find("Transforming " + std::string(c.input) + "  => " + c.output + "\n"),
              std::string::npos)
        << what << "\n" << r.err;
    std::remove(dir_.file(c.output).c_str());
  }
}

struct UsageCase {
  std::vector<std::string> args;
  std::string message;  // printed before the usage lines
  char topic;
};

TEST_F(OrvexSwitches, UsageTopicsByteForByte) {
  const std::string p = kProgram;
  const UsageCase cases[] = {
      {{}, "", '0'},
      {{"-rot", "90"}, p + ": specify at least one input file\n", '1'},
      {{""}, p + ": specify at least one input file\n", '1'},
      {{"-tail"}, "", 'o'},
      {{"-trail"}, "", 'o'},
      {{"-outfile"}, "", 'o'},
      {{"-copy"}, "", 'c'},
      {{"-copy", "some", "a.jpg"}, "", 'c'},
      {{"-rot"}, "", 'm'},
      {{"-rot", "45", "a.jpg"}, "", 'm'},
      {{"-rot", "9", "a.jpg"}, "", 'm'},
      {{"-flip", "diagonal", "a.jpg"}, "", 'm'},
      {{"-rot", "90", "-flip", "h", "a.jpg"},
       p + ": can only do one image transformation at a time\n", 'm'},
      {{"-transpose", "-m90", "a.jpg"}, p + ": can only do one image transformation at a time\n",
       'm'},
      {{"-restart", "65536", "a.jpg"}, "", 'a'},
      {{"-restart", "-1", "a.jpg"}, "", 'a'},
      {{"-restart", "b", "a.jpg"}, "", 'a'},
      {{"-max", "k", "a.jpg"}, "", 'a'},
      {{"-maxmemory"}, "", 'a'},
      {{"-scanlimit", "-1", "a.jpg"}, "", 'a'},
      {{"-scanl", "x", "a.jpg"}, "", 'a'},
      {{"-SCANLIMIT"}, "", 'a'},
      {{"-scans"}, "", 'w'},
  };
  for (const UsageCase& c : cases) {
    RunResult r = run(c.args);
    std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(r.err, c.message + usage(c.topic)) << what;
    EXPECT_EQ(dir_.list(), (std::vector<std::string>{"a.jpg", "out", "scan.txt"})) << what;
  }
}

TEST_F(OrvexSwitches, AnUnreadableScanScriptIsFoundAfterTheOutputIsOpened) {
  RunResult r = run({"-scans", "missing.txt", "a.jpg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\rTransforming a.jpg  => a_sc.jpg\n"
                   "Can't open scan definition file missing.txt\n" +
                       usage('w'));
  EXPECT_EQ(dir_.list(), (std::vector<std::string>{"a.jpg", "out", "scan.txt"}))
      << "the output begun is removed again";
}

}  // namespace
