/*
 * Runs parse_decompressor_switches over argument lists and checks what it leaves in the library's
 * decompression object and in DecompressorSwitches. HeaderDefaults holds both and stands in for
 * the caller: it puts the program name in front, keeps the arguments alive and passes on the index
 * of the last input already handled. The parse returns the index of the next input name, or the
 * argument count when none is left, so feeding each result into the next call walks a batch. The
 * banner flag in shared_run outlives each test, so the fixture sets it before every one.
 */
#include "decompressor/decompressor_switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "decompressor_test_support.h"
#include "frontend/console.h"
#include "tests/support/in_process.h"

namespace {

using namespace decompressor;

// A decompression object holding the library's defaults for a small colour image, as
// the second parse sees it.
class HeaderDefaults : public DecompressObject {
 public:
  HeaderDefaults() : DecompressObject(make_jpeg(FixtureImage{})) {}

  // Indexes count the program name as 0, so the first element of args is 1. A last_done of 0 means
  // that no input has been handled yet. With apply false, -map is accepted without its file being
  // opened, as the first pass needs.
  int parse(std::vector<std::string> args, int last_done = 0, bool apply = true) {
    args.insert(args.begin(), "spoolex");
    // Each call destroys the line before it, so a value such as the output target must be read
    // before the next parse.
    line_.emplace(std::move(args));  // kept, as argv is: the switches keep pointers into it
    return parse_decompressor_switches(&cinfo, &switches, line_->argc(), line_->argv(), last_done,
                                       apply);
  }

  // The -outfile value in force, "" for none.
  std::string output_target() const {
    // A null pointer means no -outfile value applies; it is turned into an empty string so that
    // tests can compare plainly.
    return switches.common.output_target != nullptr ? switches.common.output_target : "";
  }

  DecompressorSwitches switches;

 private:
  std::optional<CommandLine> line_;
};

class SpoolexSwitches : public ::testing::Test {
 protected:
  void SetUp() override {
    shared_run.banner_shown = true;  // keeps the banner out of these tests' output
  }
};

struct SwitchCase {
  // At least one element is needed, because the loop reads args[0] to spot -map.
  std::vector<std::string> args;  // before the input name "a.jpg"
  std::function<bool(const jpeg_decompress_struct&)> holds;
  const char* what;
};

TEST_F(SpoolexSwitches, KeywordsAbbreviationsAndValues) {
  using C = const jpeg_decompress_struct&;
  // Each predicate looks at the library object alone. Plain -maxmemory numbers count thousands of
  // bytes, so 500 and 500k both give 500000, and m multiplies by a further thousand: 4m gives
  // 4000000. Counts are read as sscanf reads %d: leading blanks and a sign are taken and reading
  // stops at the first other character, so " +12x" is 12.
  const SwitchCase cases[] = {
      {{"-d"}, [](C c) { return c.err->trace_level == 1; }, "-d is the debug switch"},
      {{"-db"}, [](C c) { return c.err->trace_level == 1; }, "-db is the debug switch"},
      {{"-V", "-dbg", "-DEBUG"}, [](C c) { return c.err->trace_level == 3; }, "each raises by one"},
      {{"-dc", "fa"}, [](C c) { return c.dct_method == JDCT_IFAST; }, "-dc is -dct"},
      {{"-DCT", "FLOAT"}, [](C c) { return c.dct_method == JDCT_FLOAT; }, "any case"},
      {{"-dct", "fast", "-dct", "i"}, [](C c) { return c.dct_method == JDCT_ISLOW; }, "-dct i"},
      {{"-di", "no"}, [](C c) { return c.dither_mode == JDITHER_NONE; }, "-di is -dither"},
      {{"-dither", "or"}, [](C c) { return c.dither_mode == JDITHER_ORDERED; }, "ordered"},
      {{"-di", "no", "-dither", "fs"}, [](C c) { return c.dither_mode == JDITHER_FS; }, "fs"},
      {{"-gr"}, [](C c) { return c.out_color_space == JCS_GRAYSCALE; }, "-gr is grayscale"},
      {{"-grey"}, [](C c) { return c.out_color_space == JCS_GRAYSCALE; }, "greyscale"},
      {{"-c", "64"}, [](C c) { return c.quantize_colors && c.desired_number_of_colors == 64; },
       "-c is -colors"},
      {{"-colours", " +12x"}, [](C c) { return c.desired_number_of_colors == 12; }, "%d rules"},
      {{"-q", "8"}, [](C c) { return c.quantize_colors && c.desired_number_of_colors == 8; },
       "quantize"},
      {{"-quantise", "300"}, [](C c) { return c.desired_number_of_colors == 300; },
       "range is the library's"},
      {{"-max", "4m"}, [](C c) { return c.mem->max_memory_to_use == 4000000; }, "4m"},
      {{"-maxmemory", "64M"}, [](C c) { return c.mem->max_memory_to_use == 64000000; }, "64M"},
      {{"-MAXMEM", "500k"}, [](C c) { return c.mem->max_memory_to_use == 500000; }, "500k"},
      {{"-maxmemory", "500"}, [](C c) { return c.mem->max_memory_to_use == 500000; }, "500"},
      {{"-nos"}, [](C c) { return !c.do_fancy_upsampling; }, "-nos"},
      {{"-one"}, [](C c) { return !c.two_pass_quantize && !c.quantize_colors; }, "-one"},
      {{"-s", "1/4"}, [](C c) { return c.scale_num == 1 && c.scale_denom == 4; }, "-s 1/4"},
      {{"-scale", "3/ 8"}, [](C c) { return c.scale_num == 3 && c.scale_denom == 8; }, "%d/%d"},
      {{"-f"},
       [](C c) {
         // The count of 216 is set while quantize_colors stays off. Given after -colors 64, -fast
         // leaves the 64 in place, as the next case shows.
         return !c.two_pass_quantize && c.dither_mode == JDITHER_ORDERED &&
                c.desired_number_of_colors == 216 && c.dct_method == JDCT_IFAST &&
                !c.do_fancy_upsampling && !c.quantize_colors;
       },
       "-fast alone does not quantize"},
      {{"-colors", "64", "-fast"},
       [](C c) { return c.quantize_colors && c.desired_number_of_colors == 64; },
       "-colors 64 -fast keeps 64"},
      {{"-fast", "-colors", "64"}, [](C c) { return c.desired_number_of_colors == 64; },
       "a later count wins"},
      {{"-map", "no-such-map"}, [](C c) { return !c.quantize_colors; }, "-map off in pass one"},
  };
  for (const SwitchCase& c : cases) {
    // A new object for each case keeps one case's settings from satisfying the next.
    HeaderDefaults object;
    std::vector<std::string> args = c.args;
    args.push_back("a.jpg");
    // The map file named in the last case does not exist, so that case is parsed as the first pass
    // does it.
    bool apply = c.args[0] != "-map";
    // With the program name at index 0, the input name, last in args, has index args.size(): for
    // -dc fa a.jpg it is 3.
    EXPECT_EQ(object.parse(args, 0, apply), static_cast<int>(args.size())) << c.what;
    EXPECT_TRUE(c.holds(object.cinfo)) << c.what;
  }
}

TEST_F(SpoolexSwitches, FormatKeywordsAndOutfile) {
  struct FormatCase {
    std::vector<std::string> args;
    OutputFormat format;
  };
  const FormatCase cases[] = {
      {{}, OutputFormat::Bmp},         {{"-g"}, OutputFormat::Gif},
      {{"-gif", "-b"}, OutputFormat::Bmp}, {{"-os2"}, OutputFormat::Os2Bmp},
      {{"-p"}, OutputFormat::Pnm},      {{"-PPM"}, OutputFormat::Pnm},
      {{"-r"}, OutputFormat::Rle},      {{"-t"}, OutputFormat::Targa},
  };
  // One object serves all cases because every parse starts its settings over.
  HeaderDefaults object;
  for (const FormatCase& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("a.jpg");
    object.parse(args);
    EXPECT_EQ(object.switches.output_format, c.format) << (c.args.empty() ? "default" : c.args[0]);
  }
  object.parse({"-o", "x", "a.jpg"});
  EXPECT_EQ(object.output_target(), "x");
  object.parse({"-outfile", "-x", "a.jpg"});
  EXPECT_EQ(object.output_target(), "-x") << "a value may begin with a dash";
}

TEST_F(SpoolexSwitches, WalkFindsTheNextNameAndScopesPlainOutputNames) {
  // spoolex -outfile x.tga -targa a.jpg b.jpg
  HeaderDefaults object;
  // With spoolex at 0, x.tga is argument 2, a.jpg 4 and b.jpg 5. The calls below pass 0, 4 and 5
  // as the last input done and get 4, 5 and 6 back, 6 being the argument count.
  std::vector<std::string> args = {"-outfile", "x.tga", "-targa", "a.jpg", "b.jpg"};
  EXPECT_EQ(object.parse(args, 0), 4);
  EXPECT_EQ(object.output_target(), "x.tga");
  EXPECT_EQ(object.parse(args, 4), 5);
  EXPECT_EQ(object.output_target(), "") << "a plain name applies to the next input only";
  // The format given before a.jpg still holds for b.jpg, unlike the plain output name.
  EXPECT_EQ(object.switches.output_format, OutputFormat::Targa);
  EXPECT_EQ(object.parse(args, 5), 6) << "no name after the last: the argument count";

  // Here a.jpg is argument 3, so the search for b.jpg starts after it. The closing slash is what
  // marks the value as a folder.
  EXPECT_EQ(object.parse({"-outfile", "out/", "a.jpg", "b.jpg"}, 3), 4);
  EXPECT_EQ(object.output_target(), "out/") << "a folder target keeps applying";
}

TEST_F(SpoolexSwitches, SettingsAreRebuiltOnEveryParse) {
  HeaderDefaults object;
  std::vector<std::string> args = {"-v", "a.jpg", "-pnm", "b.jpg"};
  // This parse stops at a.jpg, so -pnm behind it has no effect yet and the format is still BMP.
  object.parse(args, 0);
  EXPECT_EQ(object.cinfo.err->trace_level, 1);
  EXPECT_EQ(object.switches.output_format, OutputFormat::Bmp);
  // Starting after a.jpg, the parse reads -v again from the front as well as -pnm. Without a reset
  // the trace level would now be 2.
  object.parse(args, 2);
  EXPECT_EQ(object.cinfo.err->trace_level, 1) << "reset, then raised again";
  EXPECT_EQ(object.switches.output_format, OutputFormat::Pnm);
}

TEST_F(SpoolexSwitches, BannerOnceAcrossParses) {
  HeaderDefaults object;
  // Undoes what SetUp set, so that the first -verbose prints the banner. The parse sets the flag
  // again, which keeps the second one silent.
  shared_run.banner_shown = false;
  testing::internal::CaptureStderr();
  object.parse({"-verbose", "-verbose", "a.jpg"});
  object.parse({"-verbose", "-verbose", "a.jpg"});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(object.cinfo.err->trace_level, 2);
  const std::string first_line = "spoolex JPEG decompressor, build " + build_date();
  // Position 0 means that nothing is printed ahead of the banner.
  EXPECT_EQ(err.find(first_line), 0u) << err;
  EXPECT_NE(err.find("\nDecodes JPEG files to BMP, PPM/PGM, Targa, GIF or PNG images; no warranty.\n"),
            std::string::npos)
      << err;
  // Searching from position 1 skips the banner just found, so a hit would be a second copy.
  EXPECT_EQ(err.find(first_line, 1), std::string::npos) << "printed once: " << err;
  // Two line ends in all: the banner's two lines and nothing else from either parse.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

}  // namespace
