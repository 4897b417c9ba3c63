// The PPM/PGM files spoolex writes hold exactly the library's pixels under the same
// decoding settings, looked up in the colour map when colours are quantized.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "writer_test_support.h"

namespace {

using namespace decompressor_test;
using namespace writer_test;

// The map's colours as a PPM file, each twice.
std::string map_as_ppm() {
  // The row is two maps wide: kMapColours holds three bytes a colour, so five colours (15 bytes)
  // would give 2 * 15 / 3 = 10 pixels. The expected decode uses use_map_colours for this file as
  // for map.gif, so neither the repeats nor the # line may change a pixel.
  std::string bytes = "P6\n# the same colours, each twice\n" +
                      std::to_string(2 * kMapColours.size() / 3) + " 1\n255\n";
  // The whole list is appended twice, not each colour in a pair, and the byte count must match the
  // width stated in the header.
  for (int copy = 0; copy < 2; ++copy) bytes += std::string(kMapColours.begin(), kMapColours.end());
  return bytes;
}

// Every writer's settings cases and more: a PPM file holds the pixels as delivered.
std::vector<SettingsCase> pnm_settings_cases() {
  using C = jpeg_decompress_struct&;
  std::vector<SettingsCase> cases = settings_cases();
  // The switches and the lambda of a case describe one decode twice: spoolex gets the first, the
  // library the second. Change both together, or the comparison fails for a reason that has
  // nothing to do with the writer.
  cases.insert(cases.end(), {
      {{"-scale", "1/4"}, [](C c) { c.scale_num = 1, c.scale_denom = 4; }},
      {{"-colors", "16"}, [](C c) { quantize_to(c, 16); }},
      {{"-colors", "16", "-dither", "ordered"},
       [](C c) { quantize_to(c, 16), c.dither_mode = JDITHER_ORDERED; }},
      {{"-colors", "16", "-dither", "fs"},
       [](C c) { quantize_to(c, 16), c.dither_mode = JDITHER_FS; }},
      {{"-colors", "16", "-onepass"}, [](C c) { quantize_to(c, 16), c.two_pass_quantize = FALSE; }},
      {{"-colors", "16", "-onepass", "-dither", "none"},
       [](C c) { quantize_to(c, 16), c.two_pass_quantize = FALSE, c.dither_mode = JDITHER_NONE; }},
      {{"-fast", "-colors", "32"},
       [](C c) {
         // -fast alone stands for these four fields; the count of 32 comes from the -colors after
         // it.
         c.two_pass_quantize = FALSE, c.dither_mode = JDITHER_ORDERED;
         c.dct_method = JDCT_IFAST, c.do_fancy_upsampling = FALSE, quantize_to(c, 32);
       }},
      {{"-dct", "fast"}, [](C c) { c.dct_method = JDCT_IFAST; }},
      {{"-dct", "int"}, [](C c) { c.dct_method = JDCT_ISLOW; }},
      {{"-map", "map.ppm", "-dither", "none"},
       [](C c) { use_map_colours(c), c.dither_mode = JDITHER_NONE; }},
      {{"-map", "map.gif", "-onepass", "-dither", "ordered"},
       [](C c) {
         // With a ready-made map libjpeg ignores two_pass_quantize and replaces ordered dithering
         // by F-S, so this case expects those library rules to apply to the program's output too.
         use_map_colours(c), c.two_pass_quantize = FALSE, c.dither_mode = JDITHER_ORDERED;
       }},
  });
  return cases;
}

TEST(PnmOutput, PixelsAreTheLibrarys) {
  TempDir dir;
  dir.write("map.gif", map_file());
  dir.write("map.ppm", map_as_ppm());
  for_each_image_and_case(dir, pnm_settings_cases(), [&](const std::string& jpeg,
                                                          const SettingsCase& c,
                                                          const std::string& what) {
    // The file goes through the program and read_pnm, the expected pixels through the library
    // directly, so an error in the writer cannot cancel itself out.
    DecodedImage written = read_pnm(write_output(dir, kPnmOutput, c.switches));
    DecodedImage expected = library_decode(jpeg, c.configure);
    EXPECT_EQ(written.width, expected.width) << what;
    EXPECT_EQ(written.height, expected.height) << what;
    EXPECT_EQ(written.components, expected.components) << what;
    // Comparing inside EXPECT_TRUE keeps a failure to the case's label instead of printing sample
    // values.
    EXPECT_TRUE(written.samples == expected.samples) << what;
  });
}

TEST(PnmOutput, QuantizedSamplesAreMapColoursNotIndexes) {
  TempDir dir;
  dir.write("a.jpg", make_jpeg(FixtureImage{}));
  ASSERT_EQ(run_in(dir, kSpoolex, {"-grayscale", "-colors", "4", "-pnm", "a.jpg"}).status, 0);
  DecodedImage gray = read_pnm(dir.read("a.ppm"));
  // The set drops duplicates, so its size is the number of gray levels in use. Four is an upper
  // bound, as a quantizer may use fewer.
  std::set<unsigned char> levels(gray.samples.begin(), gray.samples.end());
  EXPECT_EQ(gray.components, 1);
  EXPECT_LE(levels.size(), 4u);
  EXPECT_TRUE(levels.count(255) == 1 || levels.count(0) == 1) << "gray levels, not 0..3";

  dir.write("map.gif", map_file());
  // The first run left a.ppm behind, so the overwrite question comes up and needs the y.
  RunResult mapping =
      run_in(dir, kSpoolex, {"-map", "map.gif", "-pnm", "a.jpg"}, RunOptions().keys("y"));
  ASSERT_EQ(mapping.status, 0);
  DecodedImage mapped = read_pnm(dir.read("a.ppm"));
  std::set<std::vector<unsigned char>> map_colours, used;
  for (std::size_t i = 0; i < kMapColours.size(); i += 3) {
    map_colours.insert({kMapColours[i], kMapColours[i + 1], kMapColours[i + 2]});
  }
  for (std::size_t i = 0; i < mapped.samples.size(); i += 3) {
    used.insert({mapped.samples[i], mapped.samples[i + 1], mapped.samples[i + 2]});
  }
  // Used colours need only be a subset of the map, since an image need not contain every map
  // colour.
  for (const auto& colour : used) EXPECT_EQ(map_colours.count(colour), 1u);
}

TEST(PnmOutput, TwoByOneImageIsSeventeenBytes) {
  FixtureImage image;
  image.width = 2;
  image.height = 1;
  const std::string jpeg = make_jpeg(image);
  TempDir dir;
  dir.write("a.jpg", jpeg);
  ASSERT_EQ(run_in(dir, kSpoolex, {"-pnm", "a.jpg"}).status, 0);
  DecodedImage expected = library_decode(jpeg);
  // The header takes 3 + 4 + 4 = 11 bytes and two RGB pixels take 6, which makes 17 with no row
  // padding.
  EXPECT_EQ(dir.read("a.ppm"),
            "P6\n2 1\n255\n" + std::string(expected.samples.begin(), expected.samples.end()));
}

}  // namespace
