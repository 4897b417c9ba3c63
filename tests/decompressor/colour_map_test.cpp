/*
 * Feeds colour-map files held in memory to read_colour_map_file and checks the colours it stores,
 * the error it raises and how far it read. read_map gives every test the same path: it opens the
 * bytes as a stream, runs the reader on a fresh decompression object and turns either outcome into
 * a MapResult. A refused file comes back through a long jump, so it is an ordinary result with an
 * error code. GIF input is built by gif_map, PPM input by binary_ppm or written out as text.
 */
#include "decompressor/colour_map.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "decompressor_test_support.h"
#include "codec/addon_messages.h"
#include "tests/support/in_process.h"

namespace {

using decompressor_test::gif_map;

struct Colour {
  int r, g, b;
  bool operator==(const Colour& o) const { return r == o.r && g == o.g && b == o.b; }
};

struct MapResult {
  int error_code = 0;  // 0: read without error
  int error_param = 0;
  std::vector<Colour> colours;
  long position = 0;  // where the reader left the file
};

MapResult read_map(const std::string& bytes) {
  MapResult result;
  // fmemopen takes a writable buffer, so the bytes are copied first; the copy must outlive the
  // stream. The empty-file case passes a size of 0, which the platform's fmemopen has to accept.
  std::string file_bytes = bytes;
  std::FILE* file = fmemopen(file_bytes.data(), file_bytes.size(), "rb");
  EscapingDecompress job;
  jpeg_decompress_struct& cinfo = job.cinfo;
  install_addon_messages(&job.jerr.pub);
  // The reader raises its errors before the loop adds a colour, so result is unchanged between
  // setjmp and the jump and still holds defined values in the else branch.
  if (setjmp(job.jerr.escape) == 0) {
    read_colour_map_file(&cinfo, file);
    for (int i = 0; i < cinfo.actual_number_of_colors; ++i) {
      result.colours.push_back(
          {cinfo.colormap[0][i], cinfo.colormap[1][i], cinfo.colormap[2][i]});
    }
  } else {
    result.error_code = job.jerr.pub.msg_code;
    // The first integer argument of the message. For too many colours it is the limit, 256.
    result.error_param = job.jerr.pub.msg_parm.i[0];
  }
  // Taken on both paths and before the close, so a test can also see where a refused file stopped
  // the reader.
  result.position = std::ftell(file);
  std::fclose(file);
  return result;
}

// The pixel bytes are appended as given and not checked against width and height, which lets a
// test make a file that is too short. max_value is a long long so that 4294967551 can be written
// out.
std::string binary_ppm(int width, int height, const std::vector<unsigned char>& pixels,
                       long long max_value = 255) {
  return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
         std::to_string(max_value) + "\n" + std::string(pixels.begin(), pixels.end());
}

TEST(ColourMapFile, GifTableSizeFollowsTheFlags) {
  std::vector<unsigned char> colours;
  // Red alone makes all 256 entries distinct, so none is merged as a duplicate. Blue wraps: entry
  // 255 has 255 * 7 = 1785, whose low byte is 249.
  for (int i = 0; i < 256; ++i) {
    colours.insert(colours.end(), {static_cast<unsigned char>(i),
                                   static_cast<unsigned char>(255 - i),
                                   static_cast<unsigned char>(i * 7)});
  }
  // The low three bits of the flags give the table size as 2 << n: 0xF7 has n = 7 and 256 entries,
  // 0x80 below has n = 0 and 2 entries.
  MapResult full = read_map(gif_map(colours, 0xF7));
  ASSERT_EQ(full.error_code, 0);
  ASSERT_EQ(full.colours.size(), 256u);
  EXPECT_EQ(full.colours[0], (Colour{0, 255, 0}));
  EXPECT_EQ(full.colours[255], (Colour{255, 0, (255 * 7) & 0xFF}));

  MapResult two = read_map(gif_map(colours, 0x80));
  ASSERT_EQ(two.error_code, 0);
  EXPECT_EQ(two.colours, (std::vector<Colour>{{0, 255, 0}, {1, 254, 7}}));
  // Six bytes of signature and version and seven of screen descriptor make 13, then two entries of
  // three bytes: 19. The closing semicolon stays unread.
  EXPECT_EQ(two.position, 13 + 2 * 3) << "nothing after the colour table is read";
}

TEST(ColourMapFile, GifDuplicatesCountOnceAndVersionIsNotChecked) {
  // gif_map pads the table with the one colour given, so the reader meets 256 equal entries and
  // must keep one.
  MapResult one = read_map(gif_map({10, 20, 30}, 0xF7));
  ASSERT_EQ(one.error_code, 0);
  EXPECT_EQ(one.colours, (std::vector<Colour>{{10, 20, 30}}));

  // 0x81 means four entries; the third repeats the first and leaves three colours.
  std::vector<unsigned char> colours = {1, 2, 3, 4, 5, 6, 1, 2, 3, 7, 8, 9};
  MapResult a87 = read_map(gif_map(colours, 0x81, "87a"));
  MapResult a89 = read_map(gif_map(colours, 0x81, "89a"));
  ASSERT_EQ(a87.error_code, 0);
  EXPECT_EQ(a87.colours, (std::vector<Colour>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  EXPECT_EQ(a89.colours, a87.colours);
}

TEST(ColourMapFile, PpmColoursInOrderOfFirstAppearance) {
  MapResult binary = read_map(binary_ppm(5, 1, {9, 9, 9, 1, 2, 3, 9, 9, 9, 0, 0, 0, 1, 2, 3}));
  ASSERT_EQ(binary.error_code, 0);
  EXPECT_EQ(binary.colours, (std::vector<Colour>{{9, 9, 9}, {1, 2, 3}, {0, 0, 0}}));

  MapResult text = read_map("P3\n2 2\n255\n 5 6 7  1 1 1\n5 6 7\t8 8 8\n");
  ASSERT_EQ(text.error_code, 0);
  EXPECT_EQ(text.colours, (std::vector<Colour>{{5, 6, 7}, {1, 1, 1}, {8, 8, 8}}));
}

TEST(ColourMapFile, TextPpmCommentsCountAsLineEnds) {
  // The comment right after "2" ends that number; the others sit between numbers.
  MapResult result = read_map("P3 # a map\n2# width\n# a line of its own\n1 255\n"
                              "1 2 3 # first\n4 5 6#second");
  ASSERT_EQ(result.error_code, 0);
  EXPECT_EQ(result.colours, (std::vector<Colour>{{1, 2, 3}, {4, 5, 6}}));
}

TEST(ColourMapFile, TextValuesKeepTheirLowEightBits) {
  // 300, 256 and 511 become 44, 0 and 255. The second pixel holds those values outright, so the
  // two pixels merge into one colour.
  MapResult result = read_map("P3 1 2 255 300 256 511 44 0 255");
  ASSERT_EQ(result.error_code, 0);
  EXPECT_EQ(result.colours, (std::vector<Colour>{{44, 0, 255}}));
}

TEST(ColourMapFile, A257thColourIsRefused) {
  std::vector<unsigned char> pixels;
  // Red and green together hold i, so the 1024 pixels all differ. The 257th, i = 256, is 0, 1, 0
  // and is the first that no longer fits.
  for (int i = 0; i < 32 * 32; ++i) {
    pixels.insert(pixels.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8),
                                 0});
  }
  MapResult result = read_map(binary_ppm(32, 32, pixels));
  EXPECT_EQ(result.error_code, JERR_QUANT_MANY_COLORS);
  EXPECT_EQ(result.error_param, 256);

  // Cutting to 768 bytes keeps the pixels with i from 0 to 255, which fill a 16 by 16 image.
  pixels.resize(256 * 3);  // exactly 256 distinct colours fit
  EXPECT_EQ(read_map(binary_ppm(16, 16, pixels)).colours.size(), 256u);
}

TEST(ColourMapFile, EveryMalformedFileIsInvalid) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // 20 bytes long: 13 of header, 6 of table and the semicolon. The cases below cut it at 12, one
  // byte short of the header, and at 18, one byte short of the table.
  std::string two_entry_gif = gif_map({1, 2, 3, 4, 5, 6}, 0x80);
  const Case cases[] = {
      {"empty file", ""},
      {"BMP file", "BM\x36\x00\x00\x00"},
      {"unknown first byte", "X"},
      {"GIF signature cut short", "GI"},
      {"not GIF", "GIX87a" + two_entry_gif.substr(6)},
      {"no global colour table", gif_map({1, 2, 3}, 0x70)},
      {"GIF screen descriptor cut short", two_entry_gif.substr(0, 12)},
      {"GIF colour table cut short", two_entry_gif.substr(0, 13 + 5)},
      {"PPM width 0", "P6 0 1 255 "},
      {"PPM height 0", "P3 1 0 255 "},
      {"PPM maximum 65535", binary_ppm(1, 1, {1, 2, 3, 4, 5, 6}, 65535)},
      {"PPM maximum 15", binary_ppm(1, 1, {1, 2, 3}, 15)},
      {"PPM maximum 0", "P6 1 1 0 "},
      {"PPM maximum 2^32 + 255, not wrapped to 255", binary_ppm(1, 1, {1, 2, 3}, 4294967551)},
      {"binary pixel bytes missing", binary_ppm(1, 1, {})},
      {"binary pixel cut short", binary_ppm(1, 1, {1, 2})},
      {"PGM format", "P5 1 1 255 \x01"},
      {"bitmap format", "P4 1 1 255 \x01"},
      {"format character missing", "P"},
      {"header number missing", "P6 1 1"},
      {"header number not a number", "P6 1 x 255 "},
      {"negative header number", "P6 -1 1 255 "},
      {"text pixel value not a number", "P3 1 1 255 1 2 z"},
      {"text pixel data cut short", "P3 2 1 255 1 2 3 4 5"},
      {"comment running to the end", "P3 1 1 255 1 2 #3"},
  };
  for (const Case& c : cases) {
    MapResult result = read_map(c.bytes);
    EXPECT_EQ(result.error_code, ColorMapFileInvalid) << c.what;
  }
}

TEST(ColourMapFile, FormatCharacterIsCheckedAfterTheHeaderNumbers) {
  // The format is judged once width, height and maximum are read, before any pixel.
  MapResult result = read_map("P7 2 2 255 1 2 3");
  EXPECT_EQ(result.error_code, ColorMapFileInvalid);
  // The 11 bytes counted include the blank that ends 255, so the first pixel value has not been
  // touched.
  EXPECT_EQ(result.position, static_cast<long>(std::string("P7 2 2 255 ").size()));
}

}  // namespace
