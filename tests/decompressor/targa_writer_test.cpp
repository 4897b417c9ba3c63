// The Targa files spoolex writes: the 18 header bytes for each pixel format, the
// colour map, and rows top first equal to the library's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writer_test_support.h"

namespace {

using namespace decompressor_test;
using namespace writer_test;

TEST(TargaOutput, TwoByTwoColourImageIsThirtyBytes) {
  FixtureImage image;
  image.width = image.height = 2;
  const std::string jpeg = make_jpeg(image);
  TempDir dir;
  dir.write("a.jpg", jpeg);
  DecodedImage decoded = decode_jpeg(jpeg);
  // The length is given because the literal starts with a zero byte, at which a plain C string
  // would end. Width and height are the 2s at offsets 12 and 14, followed by 24 bits a pixel and
  // the top-first flag.
  std::string expected("\0\0\x02\0\0\0\0\0\0\0\0\0\x02\0\x02\0\x18\x20", 18);
  for (std::size_t i = 0; i < decoded.samples.size(); i += 3) {
    // The library delivers R, G, B and Targa stores B, G, R. Four pixels of three bytes after the
    // 18 header bytes make the 30.
    expected += {static_cast<char>(decoded.samples[i + 2]), static_cast<char>(decoded.samples[i + 1]),
                 static_cast<char>(decoded.samples[i])};
  }
  EXPECT_EQ(write_output(dir, kTargaOutput), expected);
}

// What the file holds after its header: the colour map as B, G, R when colour
// indexes are stored, then the rows top first: B, G, R, indexes, or gray values
// (quantized gray looked up in its map).
std::string expected_body(const DecodedImage& decoded) {
  std::string body;
  // Quantized gray has a map of one component and so is not colour mapped here: its values go
  // straight into the rows and no map is written.
  bool colour_map = decoded.quantized && decoded.map_components == 3;
  for (int i = 0; colour_map && i < decoded.colours(); ++i) {
    // The map is stored by component first, then by index, so one entry is gathered from three
    // separate rows.
    body += {static_cast<char>(decoded.colormap[2][i]), static_cast<char>(decoded.colormap[1][i]),
             static_cast<char>(decoded.colormap[0][i])};
  }
  for (std::size_t i = 0; i < decoded.samples.size(); i += decoded.components) {
    const unsigned char* pixel = &decoded.samples[i];
    if (decoded.components == 3) {
      body += {static_cast<char>(pixel[2]), static_cast<char>(pixel[1]), static_cast<char>(pixel[0])};
    } else if (decoded.quantized && !colour_map) {
      // With gray levels 0, 85, 170 and 255 in the map, for example, index 2 is stored as 170.
      body += static_cast<char>(decoded.colormap[0][pixel[0]]);
    } else {
      // This branch serves two cases: a colour index, whose map was put in front above, and a gray
      // value that was never quantized.
      body += static_cast<char>(pixel[0]);
    }
  }
  return body;
}

// The last five fields are the expected header values at offsets 1, 2, 5, 7 and 16. Switches and
// configure must ask for the same decode, as the body is compared with the library's result under
// configure.
struct HeaderCase {
  const char* what;
  int components;  // of the JPEG file
  std::vector<std::string> switches;
  DecodeSettings configure;
  unsigned map_type, kind, map_entries, entry_bits, pixel_bits;
};

TEST(TargaOutput, HeaderFieldsForEachPixelFormat) {
  using C = jpeg_decompress_struct&;
  // Five colours of three bytes. The same list goes into five.gif and into the library, so the
  // order of the map entries must agree as well.
  const std::vector<unsigned char> five = {0, 0, 0, 255, 255, 255, 200, 30, 30, 30, 200, 30, 30, 30, 200};
  const std::vector<HeaderCase> cases = {
      {"true colour", 3, {}, {}, 0, 2, 0, 0, 24},
      {"colour mapped to 5", 3, {"-map", "five.gif"}, [&](C c) { install_map(c, five); },
       1, 1, 5, 24, 8},
      {"colour quantized to 10", 3, {"-colors", "10"}, [](C c) { quantize_to(c, 10); },
       1, 1, 10, 24, 8},
      {"grayscale file", 1, {}, {}, 0, 3, 0, 0, 8},
      {"colour made gray", 3, {"-grayscale"}, [](C c) { c.out_color_space = JCS_GRAYSCALE; },
       0, 3, 0, 0, 8},
      {"gray quantized to 8", 1, {"-colors", "8"}, [](C c) { quantize_to(c, 8); }, 0, 3, 0, 0, 8},
      {"half size", 3, {"-scale", "1/2"}, [](C c) { c.scale_denom = 2; }, 0, 2, 0, 0, 24},
  };
  for (const HeaderCase& c : cases) {
    FixtureImage image;
    // An odd width makes any row padding show: 21 pixels take 63 bytes in true colour and 21 with
    // a map, neither a multiple of four.
    image.width = 21;
    image.height = 13;
    image.components = c.components;
    if (c.components == 1) image.jpeg_space = JCS_GRAYSCALE;
    const std::string jpeg = make_jpeg(image);
    TempDir dir;
    dir.write("a.jpg", jpeg);
    dir.write("five.gif", gif_map(five, 0x82));
    std::string tga = write_output(dir, kTargaOutput, c.switches);
    DecodedImage decoded = decode_jpeg(jpeg, c.configure);
    // For the map of five this is 18 + 15 + 21 * 13 = 306 bytes, for true colour 18 + 819 = 837.
    // It is an assertion because the reads below need the whole header to be there.
    ASSERT_EQ(tga.size(), 18 + c.map_entries * 3 + decoded.width * decoded.height * c.pixel_bits / 8)
        << c.what;
    EXPECT_EQ(byte_at(tga, 0), 0u) << c.what << ": no identification field";
    EXPECT_EQ(byte_at(tga, 1), c.map_type) << c.what;
    EXPECT_EQ(byte_at(tga, 2), c.kind) << c.what;
    EXPECT_EQ(le16(tga, 3), 0u) << c.what << ": first map entry";
    EXPECT_EQ(le16(tga, 5), c.map_entries) << c.what;
    EXPECT_EQ(byte_at(tga, 7), c.entry_bits) << c.what;
    EXPECT_EQ(le16(tga, 8), 0u) << c.what << ": x origin";
    EXPECT_EQ(le16(tga, 10), 0u) << c.what << ": y origin";
    EXPECT_EQ(le16(tga, 12), static_cast<unsigned>(decoded.width)) << c.what;
    EXPECT_EQ(le16(tga, 14), static_cast<unsigned>(decoded.height)) << c.what;
    EXPECT_EQ(byte_at(tga, 16), c.pixel_bits) << c.what;
    EXPECT_EQ(byte_at(tga, 17), 0x20u) << c.what << ": top row first";
    // The header has been checked field by field, so the body is compared from byte 18 on.
    EXPECT_TRUE(tga.substr(18) == expected_body(decoded)) << c.what;
  }
}

TEST(TargaOutput, PixelsAreTheLibrarysRowsTopFirst) {
  TempDir dir;
  dir.write("map.gif", map_file());
  for_each_image_and_case(dir, settings_cases(), [&](const std::string& jpeg,
                                                      const SettingsCase& c,
                                                      const std::string& what) {
    std::string tga = write_output(dir, kTargaOutput, c.switches);
    // decode_jpeg keeps colour indexes along with their map, which expected_body needs to rebuild
    // the stored bytes. The header is left to the test above.
    EXPECT_TRUE(tga.substr(18) == expected_body(decode_jpeg(jpeg, c.configure))) << what;
  });
}

TEST(TargaOutput, TrueColourShowsOnePassOnTheProgressLine) {
  FixtureImage image;
  // With 100 rows, one row is one per cent, so a single pass over the image can show exactly 50%.
  image.height = 100;
  TempDir dir;
  dir.write("a.jpg", make_jpeg(image));
  RunResult run = run_in(dir, kSpoolex, {"-targa", "a.jpg"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("\r  50% "), std::string::npos) << run.err;
  // A pass counter would appear if the writer announced more than one pass.
  EXPECT_EQ(run.err.find("Pass"), std::string::npos) << run.err;
}

}  // namespace
