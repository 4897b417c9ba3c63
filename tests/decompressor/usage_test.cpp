// The usage text by topic, and which command lines end in it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "decompressor_test_support.h"
#include "tests/support/help_and_version.h"

namespace {

using namespace decompressor_test;

// The text of each usage topic, byte for byte as spoolex prints it before its pause.
const std::map<std::string, std::string> kUsage = {
    {"full",
     "usage: " PROGRAM_SPOOLEX " [switches] inputfile(s)\n"
     "List of input files may use wildcards (* and ?)\n"
     "Output filename defaults to input filename but with .jpg extension\n"
     "\n"
     "Switches must PRECEED inputfile names.\n"
     "  -Outfile name  Must preceed Input name. Folder must end in slash.\n"
     "  -colors N      Reduce image to no more than N colors\n"
     "  -grayscale     Force grayscale output\n"
     "  -scale M/N     Scale output image by fraction M/N, eg, 1/8\n"
     "  -bmp           Select BMP output format (Windows style) (default)\n"
     "  -os2           Select BMP output format (OS/2 style)\n"
     "  -pnm           Select PBMPLUS (PPM/PGM) output format\n"
     "  -targa         Select Targa output format\n"
     "Switches for advanced users:\n"
     "  -dct [Int|Fast|Float]  DCT method.\n"
     "  -dither [Fs|None|Ordered] Ditherhing in quantization\n"
     "  -map FILE      Map to colors used in named image file\n"
     "  -nosmooth      Any upsampling will not be high-quality\n"
     "  -maxmemory N   Maximum memory to use (in kbytes)\n"
     "  -verbose  or  -debug   Emit debug output\n"},
    {"dct",
     "  -dct int       Use integer DCT method (default)\n"
     "  -dct fast      Use fast integer DCT (less accurate)\n"
     "  -dct float     Use floating-point DCT method\n"},
    {"dither",
     "  -dither [Fs|None|Ordered] Ditherhing in quantization\n"
     "  -dither fs       Use F-S dithering (default)\n"
     "  -dither none     Don't use dithering in quantization\n"
     "  -dither ordered  Use ordered dither (medium speed, quality)\n"},
    {"map", "  -map FILE      Map to colors used in named image file\n"},
    {"maxmemory", "  -maxmemory N   Maximum memory to use (in kbytes)\n"},
    {"outfile", "  -Outfile name  Must preceed Input name. Folder must end in slash.\n"},
    {"scale",
     "  -scale M/N     Scale output image by fraction M/N, eg, 1/8\n"
     "  -nosmooth      Any upsampling will not be high-quality\n"},
    {"missing name", PROGRAM_SPOOLEX ": missing input file name\n"},
};

struct UsageCase {
  std::vector<std::string> args;
  // A key of kUsage, not the text itself.
  const char* topic;  // standard error is its text, then the pause
};

TEST(SpoolexUsage, TopicsOfTheFailingSwitches) {
  // A bad or missing value shows the topic of its switch where there is one, and the full text
  // otherwise, as for -colors. Abbreviations that are too short also get the full text: -m and -ma
  // fit both -map and -maxmemory, while -max is accepted in the next test. Values follow the same
  // idea: -dct f could be fast or float, but fa is enough.
  const UsageCase cases[] = {
      {{}, "full"},
      {{"-colors"}, "full"},
      {{"-colors", "many", "a.jpg"}, "full"},
      {{"-m", "a.jpg"}, "full"},
      {{"-ma", "a.jpg"}, "full"},
      {{"-n", "a.jpg"}, "full"},
      {{"-on", "a.jpg"}, "full"},
      {{"-os", "a.jpg"}, "full"},
      {{"-", "a.jpg"}, "full"},
      {{"-pnmx", "a.jpg"}, "full"},
      {{"-dct", "f", "a.jpg"}, "dct"},
      {{"-dct"}, "dct"},
      {{"-dither", "f", "a.jpg"}, "dither"},
      {{"-dither", "o", "a.jpg"}, "dither"},
      {{"-map"}, "map"},
      {{"-maxmemory", "k", "a.jpg"}, "maxmemory"},
      {{"-scan", "-1", "a.jpg"}, "full"},
      {{"-scanlimit", "x", "a.jpg"}, "full"},
      {{"-outfile"}, "outfile"},
      {{"-scale", "2", "a.jpg"}, "scale"},
      {{"-scale", "1/x", "a.jpg"}, "scale"},
      // A zero or negative part would wrap to a huge unsigned one.
      {{"-scale", "0/8", "a.jpg"}, "scale"},
      {{"-scale", "1/0", "a.jpg"}, "scale"},
      {{"-scale", "-1/8", "a.jpg"}, "scale"},
      {{"-scale", "1/-2", "a.jpg"}, "scale"},
      {{"-pnm"}, "missing name"},
  };
  // The folder has no a.jpg, so a command line that was wrongly accepted would fail with a message
  // about the file instead of the usage text. One folder serves all cases because none of them may
  // write to it.
  TempDir dir;
  for (const UsageCase& c : cases) {
    RunResult run = run_in(dir, kSpoolex, c.args);
    // The empty command line has no first argument to use as a label.
    std::string label = c.args.empty() ? "(no arguments)" : c.args[0];
    EXPECT_EQ(run.status, 1) << label;
    // The whole stream is compared, so a banner or an extra message before the usage would fail. A
    // topic missing from the map makes at() throw rather than compare with an empty text.
    EXPECT_EQ(run.err, kUsage.at(c.topic) + kPause) << label;
    EXPECT_EQ(run.out, "") << label;
  }
  // Checked once after the loop, this covers every case, as nothing in between clears the folder.
  EXPECT_TRUE(dir.list().empty()) << "a bad command line writes nothing";
}

TEST(SpoolexUsage, AcceptedAbbreviationsReachTheFile) {
  // Each switch is followed by -pnm so that the file is written whatever format the
  // switch selected; an abbreviation the table refuses would show the usage instead.
  const std::vector<std::vector<std::string>> accepted = {
      {"-d"}, {"-db"}, {"-dc", "int"}, {"-dct", "fa"}, {"-DCT", "FLOAT"}, {"-di", "no"},
      {"-dither", "fs"}, {"-dither", "or"}, {"-g"}, {"-gr"}, {"-o", "x.ppm"}, {"-max", "4m"},
      {"-nos"}, {"-one"}, {"-os2"}, {"-b"}, {"-c", "8"}, {"-q", "8"}, {"-colours", "8"},
      {"-f"}, {"-r"}, {"-s", "1/4"}, {"-t"}, {"-ppm"}, {"-V"},
  };
  TempDir dir;
  dir.write("a.jpg", make_jpeg(FixtureImage{}));
  for (const std::vector<std::string>& switches : accepted) {
    std::vector<std::string> args = switches;
    // The appended -pnm comes last and overrides formats chosen by -b, -g, -os2 or -t, so one
    // output name fits nearly all cases.
    args.insert(args.end(), {"-pnm", "a.jpg"});
    // The exception is -o, whose value names the output file itself.
    std::string output = switches[0] == "-o" ? "x.ppm" : "a.ppm";
    // The output of the case before must go first. Otherwise its presence would prove nothing
    // about this run, and the overwrite question would come up with no key given to answer it.
    // Removing a file that is not there yet does no harm, as the result is ignored.
    std::remove(dir.file(output).c_str());
    RunResult run = run_in(dir, kSpoolex, args);
    // The error text is added to the message because a refused abbreviation would show up there as
    // the usage.
    EXPECT_EQ(run.status, 0) << switches[0] << "\n" << run.err;
    EXPECT_TRUE(dir.exists(output)) << switches[0];
  }
}

TEST(SpoolexUsage, HelpAndVersionOnStandardOutput) {
  TempDir dir;
  dir.write("a.jpg", make_jpeg(FixtureImage{}));
  using namespace help_and_version;
  // Help is expected wherever it stands, in either case of letters, and even with a valid input
  // beside it. The expected text is the full usage followed by the switches that later_switches
  // adds for this program.
  expect_help(kSpoolex, dir, {{"--help"}, {"--help", "a.jpg"}, {"-pnm", "--HELP", "a.jpg"}},
              kUsage.at("full") + later_switches(Section::Decompressor));
  expect_version(kSpoolex, dir, "a.jpg");
  // a.jpg could have been decoded in some of these runs, so finding it alone shows that help and
  // version end the program before any input is processed.
  EXPECT_EQ(dir.list(), std::vector<std::string>{"a.jpg"});
}

}  // namespace
