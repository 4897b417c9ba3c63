// The compressor's command line end to end: abbreviations, values, usage topics,
// the debug banner.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "compressor/compressor_switches.h"
#include "frontend/console.h"
#include "tests/compressor/compressor_test_support.h"
#include "tests/support/help_and_version.h"
#include "tests/support/in_process.h"

namespace compressor_test {
namespace {

// The text of each usage topic, byte for byte as pressel and presselk print it before
// the pause; the full usage follows a first line that names the program.
const std::map<std::string, std::string> kUsage = {
    {"full",
     "Input filenames may use wildcards (* and ?)\n"
     "Output filename defaults to input name with .jpg\n"
     "  -Quality N     Compression quality 0..100   Default=75 Yuck<50 Silly>95\n"
     "  -GRayscale     Create monochrome JPEG file\n"
     "  -Progressive   Create progressive JPEG file\n"
     "  -SMooth N      Smooth dithered input (N=1..100 is strength)\n"
     "  -Outfile name  If specfified, must PRECEDE input file name\n"
     "  -NOoptimize    NO Optimize Huffman table (faster, but bigger file)\n"
     "  -TARga         Input file is Targa format (usually not needed)\n"
     "Advanced Switches:\n"
     "  -dct int       Use integer DCT method (default)\n"
     "  -dct fast      Use fast integer DCT (less accurate)\n"
     "  -dct float     Use floating-point DCT method\n"
     "  -Restart N     Set restart interval in rows, or in blocks with B\n"
     "  -MAXmemory N   Maximum memory to use (in kbytes)\n"
     "  -DBG           Show debug info\n"
     "  -Baseline      Force baseline quantization tables\n"
     "  -QTables file  Use quantization tables given in file\n"
     "  -QSlots N[,...]    Set component quantization tables\n"
     "  -Sample HxV[,...]  Set component sampling factors\n"
     "  -SCans file    Create multi-scan JPEG per script file\n"},
    // After an unknown keyword.
    {"switches",
     "  -Quality N     Compression quality 0..100   Default=75 Yuck<50 Silly>95\n"
     "  -GRayscale     Create monochrome JPEG file\n"
     "  -Progressive   Create progressive JPEG file\n"
     "  -SMooth N      Smooth dithered input (N=1..100 is strength)\n"
     "  -Outfile name  If specfified, must PRECEDE input file name\n"
     "  -NOoptimize    NO Optimize Huffman table (faster, but bigger file)\n"
     "  -TARga         Input file is Targa format (usually not needed)\n"
     "Advanced Switches:\n"
     "  -dct int       Use integer DCT method (default)\n"
     "  -dct fast      Use fast integer DCT (less accurate)\n"
     "  -dct float     Use floating-point DCT method\n"
     "  -Restart N     Set restart interval in rows, or in blocks with B\n"
     "  -MAXmemory N   Maximum memory to use (in kbytes)\n"
     "  -DBG           Show debug info\n"
     "  -Baseline      Force baseline quantization tables\n"
     "  -QTables file  Use quantization tables given in file\n"
     "  -QSlots N[,...]    Set component quantization tables\n"
     "  -Sample HxV[,...]  Set component sampling factors\n"
     "  -SCans file    Create multi-scan JPEG per script file\n"},
    {"quality",
     "  -Quality N     Compression quality 0..100   Default=75 Yuck<50 Silly>95\n"
     "  -QTables file  Use quantization tables given in file\n"
     "  -QSlots N[,...]    Set component quantization tables\n"},
    {"sample",
     "  -SMooth N      Smooth dithered input (N=1..100 is strength)\n"
     "  -Sample HxV[,...]  Set component sampling factors\n"
     "  -SCans file    Create multi-scan JPEG per script file\n"},
    {"dct",
     "  -dct int       Use integer DCT method (default)\n"
     "  -dct fast      Use fast integer DCT (less accurate)\n"
     "  -dct float     Use floating-point DCT method\n"},
    {"restart", "  -Restart N     Set restart interval in rows, or in blocks with B\n"},
    {"memory", "  -MAXmemory N   Maximum memory to use (in kbytes)\n"},
    {"outfile",
     "  -Outfile name  If specfified, must PRECEDE input file name\n"
     "  -NOoptimize    NO Optimize Huffman table (faster, but bigger file)\n"},
};

// An unknown topic makes at() throw, so a mistyped name fails the test instead of comparing with
// an empty text.
std::string usage(const std::string& topic) { return kUsage.at(topic) + kPause; }

std::string full_usage(const std::string& program) {
  return "USAGE: " + program + " [switches] inputfile(s)\n" + usage("full");
}

// The first element is the switch under test and the name expected in the unknown-keyword line; a
// second one is its value.
struct AbbreviationCase {
  std::vector<std::string> switches;
  bool accepted;  // false: reported as an unknown keyword
};

// Each switch written before one good input: accepted ones compress it, the
// others stop at the unknown-keyword line.
const AbbreviationCase kAbbreviations[] = {
    {{"-b"}, true},
    {{"-BASELINE"}, true},
    {{"-dc", "int"}, true},
    {{"-d"}, false},
    {{"-deb"}, false},
    {{"-debug"}, true},
    {{"-dbg"}, true},
    {{"-db"}, false},
    {{"-ver"}, true},
    {{"-VERBOSE"}, true},
    {{"-ve"}, false},
    {{"-gr"}, true},
    {{"-gre"}, true},
    {{"-GREYSCALE"}, true},
    {{"-g"}, false},
    {{"-max", "64"}, true},
    {{"-ma", "64"}, false},
    {{"-opt"}, true},
    {{"-optimise"}, true},
    {{"-op"}, false},
    {{"-noo"}, true},
    {{"-nooptimise"}, true},
    {{"-no"}, false},
    {{"-o", "x.jpg"}, true},
    {{"-OUTFILE", "x.jpg"}, true},
    {{"-p"}, true},
    {{"-Q", "80"}, true},
    {{"-qs", "0"}, true},
    {{"-qt", "t.txt"}, true},
    {{"-r", "2"}, true},
    {{"-sa", "1x1"}, true},
    {{"-sc", "s.txt"}, true},
    {{"-sm", "10"}, true},
    {{"-smu", "10"}, true},
    {{"-s"}, false},
    {{"-ta"}, false},
    {{"-qualityx", "80"}, false},
    {{"-"}, false},
    {{"-Progressive"}, true},
};

TEST(PresselSwitches, AbbreviationsFollowTheKeywordTable) {
  for (const AbbreviationCase& c : kAbbreviations) {
    // A fresh directory for each case keeps the output of an earlier one from raising the
    // overwrite question.
    TempDir dir;
    dir.write("in.ppm", color_ppm());
    // 64 numbers make one quantization table, read by the -qt case; s.txt describes one scan with
    // all three components for -sc. Both files are there in every case, so only the spelling
    // decides the result.
    std::string table;
    for (int k = 0; k < 64; ++k) table += "9 ";
    dir.write("t.txt", table);
    dir.write("s.txt", "0 1 2;");
    std::vector<std::string> args = c.switches;
    args.push_back("in.ppm");
    RunResult r = run_in(dir, kPressel, args);
    std::string shown = c.switches[0];
    SCOPED_TRACE(shown);
    if (c.accepted) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err.find("UNKNOWN KEYWORD"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.status, 1);
      // Comparing the whole stream shows that nothing comes before the line, not even the input's
      // name. The keyword loses one leading dash: -deb is reported as deb, and a lone dash leaves
      // an empty name after the blank.
      EXPECT_EQ(r.err,
                kPressel + ": UNKNOWN KEYWORD " + shown.substr(1) + "\n" + usage("switches"));
    }
  }
}

// kAbbreviations expects an accepted switch to compress a PPM file, which the Targa reader must
// not do, so its accepted spellings are tried here.
TEST(PresselSwitches, TargaAbbreviationChoosesTheTargaReader) {
  TempDir dir;
  dir.write("in.ppm", color_ppm());
  for (const char* spelling : {"-tar", "-TARGA"}) {
    RunResult r = run_in(dir, kPressel, {spelling, "in.ppm"});
    EXPECT_EQ(r.err.find("UNKNOWN KEYWORD"), std::string::npos) << r.err;
    // The check fails only when the run both succeeds and leaves in.jpg, the sign that the switch
    // had no effect.
    EXPECT_FALSE(dir.exists("in.jpg") && r.status == 0) << "a PPM file read as Targa";
  }
}

TEST(PresselSwitches, FullUsageWithoutArgumentsForHelpAndQuestionMark) {
  TempDir dir;
  dir.write("in.ppm", color_ppm());
  // The first element names its type because the braced ones after it give the list nothing to
  // deduce from; being empty, it stands for a run without arguments.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-help"}, {"-H"}, {"-?"}, {"-?", "in.ppm"}}) {
    RunResult r = run_in(dir, kPressel, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, full_usage(kPressel));
  }
  // The directory is shared by all the runs, so this also covers the one that named an input:
  // showing the usage must stop the program before it compresses.
  EXPECT_FALSE(dir.exists("in.jpg"));
}

struct TopicCase {
  std::vector<std::string> args;
  const char* topic;  // standard error ends with its text and the pause
};

TEST(PresselSwitches, MissingOrBadValuesShowTheirTopic) {
  // Some numbers sit just outside their ranges: 65536 is one above the largest restart interval
  // accepted, 101 one above the largest smoothing. 4294967296 is 2^32, which cut to 32 bits would
  // be 0, and -4294967286 is 10 less 2^32, which would become 10; both must be refused before any
  // narrowing. A single f could mean fast or float.
  const TopicCase cases[] = {
      {{"-quality", "high", "in.ppm"}, "quality"},
      {{"in.ppm", "-q"}, "quality"},
      {{"-qslots"}, "quality"},
      {{"-qtables"}, "quality"},
      {{"-dct", "medium", "in.ppm"}, "dct"},
      {{"-dct", "f", "in.ppm"}, "dct"},
      {{"-dct"}, "dct"},
      {{"-restart", "65536", "in.ppm"}, "restart"},
      {{"-restart", "-1", "in.ppm"}, "restart"},
      {{"-restart", "b", "in.ppm"}, "restart"},
      {{"-maxmemory", "lots", "in.ppm"}, "memory"},
      {{"-smooth", "101", "in.ppm"}, "sample"},
      {{"-smooth", "-1", "in.ppm"}, "sample"},
      {{"-smooth", "4294967296", "in.ppm"}, "sample"},  // not read as 0
      {{"-smooth", "-4294967286", "in.ppm"}, "sample"},  // not read as 10
      {{"-restart", "99999999999999999999", "in.ppm"}, "restart"},
      {{"-smu", "x", "in.ppm"}, "sample"},
      {{"-sample"}, "sample"},
      {{"-scans"}, "sample"},
      {{"-outfile"}, "outfile"},
  };
  for (const TopicCase& c : cases) {
    TempDir dir;
    dir.write("in.ppm", color_ppm());
    RunResult r = run_in(dir, kPressel, c.args);
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    EXPECT_EQ(r.status, 1);
    const std::string text = usage(c.topic);
    // The sizes are unsigned, so without this stop the subtraction below could wrap and substr
    // would throw.
    ASSERT_GE(r.err.size(), text.size());
    EXPECT_EQ(r.err.substr(r.err.size() - text.size()), text);
    // Only a fault found after the input would leave its output behind.
    bool after_input = c.args[0] == "in.ppm";
    // With in.ppm before -q the image is compressed before the missing value is found; in the
    // other cases the fault comes first and nothing is written.
    EXPECT_EQ(dir.exists("in.jpg"), after_input);
  }
}

TEST(PresselSwitches, ValueFaultsBeforeTheInputPrintOnlyTheTopic) {
  TempDir dir;
  dir.write("in.ppm", color_ppm());
  RunResult r = run_in(dir, kPressel, {"-dct", "medium", "in.ppm"});
  // The whole stream is compared here, where the test above looks at its end only, so a line
  // announcing in.ppm would fail it.
  EXPECT_EQ(r.err, usage("dct"));
}

TEST(PresselSwitches, AcceptedValueSpellings) {
  // Two letters tell fast from float, while the single f of MissingOrBadValuesShowTheirTopic is
  // refused. Quality turns down no number: 250 and -5 pass, and so does a trailing percent sign.
  // The twenty nines are accepted for memory although they exceed 64 bits, whereas -restart
  // refuses the same digits.
  const std::vector<std::string> accepted[] = {
      {"-dct", "FA"},        {"-dct", "i"},         {"-dct", "FLOAT"},
      {"-smooth", "0"},      {"-smooth", "100"},    {"-restart", "0"},
      {"-restart", "65535"}, {"-restart", "10b"},   {"-restart", "10x"},
      {"-maxmemory", "4m"},  {"-maxmemory", "512"}, {"-maxmemory", "99999999999999999999M"},
      {"-quality", "0"},     {"-quality", "250"},   {"-quality", "-5"},
      {"-quality", "80%"},
  };
  for (const std::vector<std::string>& switches : accepted) {
    TempDir dir;
    dir.write("in.ppm", color_ppm());
    std::vector<std::string> args = switches;
    args.push_back("in.ppm");
    RunResult r = run_in(dir, kPressel, args);
    EXPECT_EQ(r.status, 0) << switches[0] << " " << switches[1] << "\n" << r.err;
    EXPECT_TRUE(dir.exists("in.jpg"));
  }
}

TEST(PresselSwitches, BadTableAndSamplingValuesAreFoundInTheSecondParse) {
  // In libjpeg sampling factors go from 1 to 4 and quantization table slots from 0 to 3, so 9x9
  // and slot 4 are out of range; 2*2 lacks the x, and the named files do not exist.
  const TopicCase cases[] = {
      {{"-sample", "9x9", "in.ppm"}, "sample"},
      {{"-sample", "2*2", "in.ppm"}, "sample"},
      {{"-qslots", "4", "in.ppm"}, "quality"},
      {{"-qtables", "missing.txt", "in.ppm"}, "quality"},
      {{"-scans", "missing.txt", "in.ppm"}, "sample"},
  };
  for (const TopicCase& c : cases) {
    TempDir dir;
    dir.write("in.ppm", color_ppm());
    RunResult r = run_in(dir, kPressel, c.args);
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    EXPECT_EQ(r.status, 1);
    // The input was opened and announced before the fault was seen.
    EXPECT_EQ(r.err.rfind("in.ppm ...", 0), 0u) << r.err;
    const std::string text = usage(c.topic);
    ASSERT_GE(r.err.size(), text.size());
    EXPECT_EQ(r.err.substr(r.err.size() - text.size()), text);
    // The input was open by then, yet no output may be left behind.
    EXPECT_FALSE(dir.exists("in.jpg"));
  }
}

TEST(PresselSwitches, AnOutfileValueIsNeverAnInput) {
  TempDir dir;
  dir.write("in.ppm", color_ppm());
  // The first -outfile takes in.ppm as its value, so that argument is not compressed; the second
  // replaces the name, and the last argument is the only input. Were the first still in force, the
  // output would be aimed at the input file.
  RunResult r = run_in(dir, kPressel, {"-outfile", "in.ppm", "-outfile", "out.jpg", "in.ppm"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.ppm", "out.jpg"}));
}

TEST(PresselSwitches, ArithmeticCodingIsRefusedAfterThePause) {
  TempDir dir;
  dir.write("in.ppm", color_ppm());
  RunResult r = run_in(dir, kPressel, {"-arith", "in.ppm"});
  EXPECT_EQ(r.status, 1);
  // The switch is known, so neither the unknown-keyword line nor a usage topic appears, just the
  // reason and the pause.
  EXPECT_EQ(r.err, kPressel + ": sorry, arithmetic coding not supported\n" + kPause);
  EXPECT_FALSE(dir.exists("in.jpg"));
}

TEST(PresselSwitches, DebugSwitchesShowTheBannerOnceAndRaiseTheTraceLevel) {
  TempDir dir;
  dir.write("a.pgm", gray_pgm(5, 3));
  dir.write("b.ppm", make_pnm('3', 4, 2, 255, pattern_samples(4, 2, 3, 255)));
  // The third debug switch comes after the first input, so a banner printed per switch or per
  // input would show up more than once.
  RunResult r = run_in(dir, kPressel, {"-debug", "-VERBOSE", "a.pgm", "-dbg", "b.ppm"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string banner =
      "pressel JPEG compressor, build " + build_date() + " (libjpeg API 62)\n" +
      "Compresses BMP, PPM/PGM, PNG and Targa images to JPEG files; no warranty.\n";
  EXPECT_EQ(r.err.rfind(banner, 0), 0u) << r.err;
  // The day may start with a blank, the way __DATE__ pads days below 10.
  EXPECT_TRUE(std::regex_match(
      build_date(),
      std::regex("[0-9]{4}-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-[ 0-3][0-9]")))
      << build_date();
  // The inner search finds the first " build " and the outer one starts a character later, so npos
  // means there is no second.
  EXPECT_EQ(r.err.find(" build ", r.err.find(" build ") + 1), std::string::npos)
      << "banner printed twice";
  EXPECT_NE(r.err.find("a.pgm ...5x3 PGM image\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("4x2 text PPM image\n"), std::string::npos) << r.err;
  // Tracing keeps the percent display off.
  EXPECT_EQ(r.err.find('%'), std::string::npos) << r.err;
}

// Each debug switch raises the level by one, counted afresh by every parse.
TEST(PresselSwitches, TwoDebugSwitchesReachTraceLevelTwo) {
  CompressObject object;
  jpeg_compress_struct& cinfo = object.cinfo;
  // jpeg_set_defaults picks the JPEG colour space from in_color_space, so this has to be set
  // first.
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // The input stands at index 3, after the program name and two switches, and the parser must
  // return that index.
  CommandLine line({"pressel", "-debug", "-dbg", "a.ppm"});
  shared_run.banner_shown = true;  // keeps the banner out of the test's output
  // Both passes run on the same cinfo; a level carried over from the first would make the second
  // end at 4 rather than 2.
  for (bool apply : {false, true}) {
    compressor::CompressorSwitches switches;
    EXPECT_EQ(compressor::parse_compressor_switches(&cinfo, &switches, line.argc(), line.argv(),
                                                    0, apply),
              3);
    EXPECT_EQ(cinfo.err->trace_level, 2) << apply;
  }
}

TEST(PresselSwitches, WithoutDebugNothingIsTraced) {
  TempDir dir;
  dir.write("a.pgm", gray_pgm(5, 3));
  RunResult r = run_in(dir, kPressel, {"a.pgm"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.find("PGM image"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("JPEG compressor"), std::string::npos) << r.err;
}

TEST(PresselSwitches, SecondBuildPrintsTheSameTexts) {
  TempDir dir;
  RunResult r = run_in(dir, kPresselk, {"-xyz"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kPresselk + ": UNKNOWN KEYWORD xyz\n" + usage("switches"));
  r = run_in(dir, kPresselk, {});
  EXPECT_EQ(r.err, full_usage(kPresselk));
}

// --help is not -help: standard output, no pause, status 0; both builds alike.
TEST(PresselSwitches, HelpAndVersionOnStandardOutput) {
  TempDir dir;
  dir.write("in.ppm", color_ppm());
  for (const std::string& program : {kPressel, kPresselk}) {
    using namespace help_and_version;
    // The switch is tried alone, before an input, and in capitals after another switch with its
    // value; the expected text is the full usage without its pause, followed by the later
    // switches.
    expect_help(program, dir,
                {{"--help"}, {"--help", "in.ppm"}, {"-q", "50", "--HELP", "in.ppm"}},
                without_pause(full_usage(program), kPause) + later_switches(Section::Compressor));
    expect_version(program, dir, "in.ppm");
  }
  // Checked after both programs have run: the calls that named in.ppm must not have compressed it.
  EXPECT_EQ(dir.list(), std::vector<std::string>{"in.ppm"});
}

}  // namespace
}  // namespace compressor_test
