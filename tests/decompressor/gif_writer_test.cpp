// The GIF files spoolex writes: the bytes of small worked cases, the code stream
// with its clear codes and packets, the colour table, and what an independent
// decoder (Pillow) reads back from every file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "writer_test_support.h"

namespace {

using namespace decompressor_test;
using namespace writer_test;

// Lets expected bytes be written as plain numbers; values above 127, such as 0x80, keep their bit
// pattern when narrowed to char.
std::string bytes_of(const std::vector<int>& values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// The image data of a GIF file, from its initial code size byte at data_at: the
// packet lengths and the codes of code_bits bits each, least significant bit first,
// read up to the end code. Also checks what follows: terminator, trailer, end.
struct CodeStream {
  std::vector<int> packet_lengths;
  std::vector<int> codes;
  int leftover_bits = 0;  // zero bits after the end code, inside its last byte
};

// Assumes one code width for the whole stream, which holds as long as the writer clears the table
// before a decoder would widen its codes. Packet contents are joined before any code is read,
// because a code may straddle two packets.
CodeStream read_code_stream(const std::string& gif, std::size_t data_at, int code_bits) {
  CodeStream stream;
  std::string data;
  std::size_t at = data_at + 1;
  // A packet of length zero ends the list and is left unread, so the comparison below sees it
  // together with the trailer.
  while (byte_at(gif, at) != 0) {
    int length = static_cast<int>(byte_at(gif, at));
    stream.packet_lengths.push_back(length);
    data += gif.substr(at + 1, length);
    at += 1 + length;
  }
  EXPECT_EQ(gif.substr(at), std::string("\0;", 2)) << "terminator and trailer end the file";
  // The clear code is 1 << (code_bits - 1) and the end code is one more: 4 and 5 for 3-bit codes,
  // 256 and 257 for 9-bit codes.
  const int end_code = (1 << (code_bits - 1)) + 1;
  std::size_t bit = 0;
  // Stops when too few bits remain for a whole code, so a stream lacking its end code still
  // terminates and then fails the caller's comparison of codes.
  while (bit + code_bits <= data.size() * 8) {
    int code = 0;
    for (int b = 0; b < code_bits; ++b, ++bit)
      code |= ((static_cast<unsigned char>(data[bit / 8]) >> (bit % 8)) & 1) << b;
    stream.codes.push_back(code);
    if (code == end_code) break;
  }
  stream.leftover_bits = static_cast<int>(data.size() * 8 - bit);
  EXPECT_LT(stream.leftover_bits, 8) << "no data bytes after the end code";
  return stream;
}

// Two colours use an initial code size of 2, hence 3-bit codes with 4 as clear and 5 as end. A
// clear follows every two pixels, since a third code would let the decoder's table reach 8 and
// widen the codes to 4 bits. The eight codes 4 0 1 4 1 0 4 5 fill 24 bits, the bytes 44 18 B0.
TEST(GifOutput, FourPixelsOfTwoColours) {
  const std::vector<unsigned char> black_white = {0, 0, 0, 255, 255, 255};
  TempDir dir;
  const std::string jpeg =
      jpeg_of_pixels(4, 1, 3, {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0});
  dir.write("a.jpg", jpeg);
  dir.write("bw.gif", gif_map(black_white, 0x80));
  DecodedImage decoded = decode_jpeg(jpeg, [&](jpeg_decompress_struct& c) {
    install_map(c, black_white);
    c.dither_mode = JDITHER_NONE;
  });
  // JPEG is lossy, so this first confirms that the decoded pixels map to these indexes; the
  // literal bytes below depend on them.
  ASSERT_EQ(decoded.samples, (std::vector<unsigned char>{0, 1, 1, 0}));
  std::string expected = "GIF87a" + bytes_of({4, 0, 1, 0, 0x80, 0, 0}) +
                         bytes_of({0, 0, 0, 255, 255, 255}) +
                         bytes_of({0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0}) + bytes_of({2}) +
                         bytes_of({0x03, 0x44, 0x18, 0xB0}) + bytes_of({0x00, 0x3B});
  std::string gif = write_output(dir, kGifOutput, {"-map", "bw.gif", "-dither", "none"});
  EXPECT_EQ(gif, expected);
  // The offset skips the 13 header bytes, the 6-byte table and the 10-byte image descriptor,
  // landing on the initial code size.
  EXPECT_EQ(read_code_stream(gif, 13 + 6 + 10, 3).codes,
            (std::vector<int>{4, 0, 1, 4, 1, 0, 4, 5}));

  // Placed after the byte comparisons, so those run even where no decoder is installed.
  SKIP_WITHOUT_GIF_DECODER();
  GifPicture picture = decode_gif(dir.file("a.gif"));
  EXPECT_EQ(picture.palette, black_white);
  EXPECT_EQ(picture.indexes, (std::vector<unsigned char>{0, 1, 1, 0}));
}

std::string gray_ramp() {
  std::string ramp;
  for (int i = 0; i < 256; ++i) ramp += std::string(3, static_cast<char>(i));
  return ramp;
}

// The gray ramp has 256 entries, which gives flags 0xF7 and 9-bit codes. Clear 256, pixel 128 and
// end 257 take 27 bits, so four data bytes: 00 01 05 04. The value 128 is the level JPEG centres
// samples on, so it survives coding exactly.
TEST(GifOutput, OneGrayPixel) {
  TempDir dir;
  const std::string jpeg = jpeg_of_pixels(1, 1, 1, {128});
  dir.write("a.jpg", jpeg);
  ASSERT_EQ(decode_jpeg(jpeg).samples, std::vector<unsigned char>{128});
  std::string expected = "GIF87a" + bytes_of({1, 0, 1, 0, 0xF7, 0, 0}) + gray_ramp() +
                         bytes_of({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0}) + bytes_of({8}) +
                         bytes_of({0x04, 0x00, 0x01, 0x05, 0x04}) + bytes_of({0x00, 0x3B});
  EXPECT_EQ(write_output(dir, kGifOutput), expected);

  SKIP_WITHOUT_GIF_DECODER();
  GifPicture picture = decode_gif(dir.file("a.gif"));
  EXPECT_EQ(std::string(picture.palette.begin(), picture.palette.end()), gray_ramp());
  EXPECT_EQ(picture.indexes, std::vector<unsigned char>{128});
}

// After a clear, a decoder adds an entry for every code but the first, starting at 258. With 254
// pixels its next free entry is 511, so the following clear is still read with 9 bits; one more
// pixel would bring it to 512 and widen the codes.
TEST(GifOutput, ClearCodesKeepTheCodeWidth) {
  std::vector<unsigned char> pixels;
  for (int x = 0; x < 300; ++x) pixels.push_back(static_cast<unsigned char>(x * 7 % 256));
  const std::string jpeg = jpeg_of_pixels(300, 1, 1, pixels);
  TempDir dir;
  dir.write("a.jpg", jpeg);
  DecodedImage decoded = decode_jpeg(jpeg);
  std::string gif = write_output(dir, kGifOutput);
  const std::size_t data_at = 13 + 768 + 10;
  ASSERT_EQ(byte_at(gif, data_at), 8u);
  CodeStream stream = read_code_stream(gif, data_at, 9);
  // The count is 300 pixels, two clears and one end code: 303 codes of 9 bits are 2727 bits. They
  // need 341 bytes, split as 255 + 86, with one bit left over.
  EXPECT_EQ(stream.packet_lengths, (std::vector<int>{255, 86})) << "2727 bits in 341 bytes";
  std::vector<int> expected = {256};
  for (int x = 0; x < 300; ++x) {
    // Taken from the decoded image rather than from pixels, since JPEG coding may have changed the
    // values.
    expected.push_back(decoded.samples[x]);
    // x counts from 0, so 253 is the 254th pixel since the opening clear.
    if (x == 253) expected.push_back(256);
  }
  expected.push_back(257);
  EXPECT_EQ(stream.codes.size(), 303u);
  EXPECT_EQ(stream.codes, expected);
  EXPECT_EQ(stream.leftover_bits, 1);

  SKIP_WITHOUT_GIF_DECODER();
  GifPicture picture = decode_gif(dir.file("a.gif"));
  EXPECT_EQ(std::string(picture.palette.begin(), picture.palette.end()), gray_ramp());
  EXPECT_EQ(picture.indexes, decoded.samples);
}

// The map file has 128 entries, its last 28 repeating the final colour. The output is expected to
// hold the 100 distinct colours followed by zeros, so padding copied from the map file would show
// up here.
TEST(GifOutput, HundredColoursGetATableOf128) {
  std::vector<unsigned char> hundred;
  for (int i = 0; i < 100; ++i) {
    hundred.insert(hundred.end(), {static_cast<unsigned char>(i * 2), static_cast<unsigned char>(255 - i),
                                   static_cast<unsigned char>(i * 37 % 256)});
  }
  TempDir dir;
  const std::string jpeg = make_jpeg(FixtureImage{});
  dir.write("a.jpg", jpeg);
  dir.write("map.gif", gif_map(hundred, 0x86));
  std::string gif = write_output(dir, kGifOutput, {"-map", "map.gif"});
  // 0x80 marks a global table, and both 3-bit size fields hold 6 for 2 << 6 = 128 entries: 0x80 +
  // 0x60 + 6 = 0xE6.
  EXPECT_EQ(byte_at(gif, 10), 0xE6u);
  std::vector<unsigned char> table(gif.begin() + 13, gif.begin() + 13 + 128 * 3);
  std::vector<unsigned char> expected_table = hundred;
  expected_table.resize(128 * 3, 0);
  EXPECT_EQ(table, expected_table);
  EXPECT_EQ(byte_at(gif, 13 + 128 * 3), static_cast<unsigned>(','));
  EXPECT_EQ(byte_at(gif, 13 + 128 * 3 + 10), 7u) << "initial code size";

  SKIP_WITHOUT_GIF_DECODER();
  GifPicture picture = decode_gif(dir.file("a.gif"));
  EXPECT_EQ(picture.palette, expected_table);
  EXPECT_EQ(picture.indexes,
            decode_jpeg(jpeg, [&](jpeg_decompress_struct& c) { install_map(c, hundred); }).samples);
}

// The settings spoolex decodes with for GIF output: colour is always quantized, to
// at most 256 colours.
DecodeSettings as_for_gif(const DecodeSettings& configure) {
  // Captures configure by value because the returned function outlives this call. An empty
  // configure is skipped, as calling it would throw. The colour space is tested after configure
  // has run, so a case that selects grayscale stays unquantized.
  return [configure](jpeg_decompress_struct& c) {
    if (configure) configure(c);
    if (c.out_color_space != JCS_GRAYSCALE) {
      c.quantize_colors = TRUE;
      c.desired_number_of_colors = std::min(c.desired_number_of_colors, 256);
    }
  };
}

// The global table the file should hold: the map (a gray map's values three times),
// or the gray ramp, then zero entries up to a power of two.
std::vector<unsigned char> expected_table(const DecodedImage& decoded) {
  std::vector<unsigned char> table;
  // Without quantization the samples themselves are the indexes, so the table needs all 256 gray
  // levels.
  int colours = decoded.quantized ? decoded.colours() : 256;
  for (int i = 0; i < colours; ++i) {
    for (int c = 0; c < 3; ++c) {
      table.push_back(!decoded.quantized ? i : decoded.colormap[decoded.map_components == 3 ? c : 0][i]);
    }
  }
  // Doubles from 2, the smallest table GIF can describe: 100 colours give 128 entries, and a
  // single colour still gives 2.
  std::size_t entries = 2;
  while (entries < static_cast<std::size_t>(colours)) entries *= 2;
  table.resize(entries * 3, 0);
  return table;
}

// Decodes each image twice, once through the library with configure and once through spoolex with
// the equivalent switches, then compares size, table and pixels. The two halves of a settings case
// must therefore describe the same decoding.
TEST(GifOutput, PixelsAndTableAreTheLibrarys) {
  std::vector<SettingsCase> cases = settings_cases();
  using C = jpeg_decompress_struct&;
  cases.push_back({{"-colors", "64", "-fast"}, [](C c) {
                     c.two_pass_quantize = FALSE, c.dither_mode = JDITHER_ORDERED;
                     c.dct_method = JDCT_IFAST, c.do_fancy_upsampling = FALSE;
                     c.quantize_colors = TRUE, c.desired_number_of_colors = 64;
                   }});
  TempDir dir;
  dir.write("map.gif", map_file());
  for_each_image_and_case(dir, cases, [&](const std::string& jpeg, const SettingsCase& c,
                                           const std::string& what) {
    DecodedImage decoded = decode_jpeg(jpeg, as_for_gif(c.configure));
    std::string gif = write_output(dir, kGifOutput, c.switches);
    std::vector<unsigned char> table = expected_table(decoded);
    EXPECT_EQ(le16(gif, 6), static_cast<unsigned>(decoded.width)) << what;
    EXPECT_EQ(le16(gif, 8), static_cast<unsigned>(decoded.height)) << what;
    EXPECT_TRUE(gif.compare(13, table.size(), std::string(table.begin(), table.end())) == 0)
        << what;
    // Leaves just this callback, so the header and table checks still run for the remaining cases.
    if (!gif_decoder_available()) return;
    GifPicture picture = decode_gif(dir.file("a.gif"));
    EXPECT_EQ(picture.width, decoded.width) << what;
    EXPECT_EQ(picture.height, decoded.height) << what;
    EXPECT_EQ(picture.palette, table) << what;
    EXPECT_TRUE(picture.indexes == decoded.samples) << what;
  });
  SKIP_WITHOUT_GIF_DECODER();
}

TEST(GifOutput, ColourIsQuantizedToAtMost256Colours) {
  TempDir dir;
  const std::string jpeg = make_jpeg(FixtureImage{});
  dir.write("a.jpg", jpeg);
  using C = jpeg_decompress_struct&;
  // The 300 and 1000 rows leave the count at the library's default of 256, which is what spoolex
  // must reduce them to; 16 is below the limit and is passed on.
  const std::vector<SettingsCase> cases = {
      {{}, [](C c) { c.quantize_colors = TRUE; }},
      {{"-colors", "300"}, [](C c) { c.quantize_colors = TRUE; }},
      {{"-colors", "1000", "-onepass"}, [](C c) { c.quantize_colors = TRUE, c.two_pass_quantize = FALSE; }},
      {{"-colors", "16"}, [](C c) { c.quantize_colors = TRUE, c.desired_number_of_colors = 16; }},
  };
  for (const SettingsCase& c : cases) {
    DecodedImage decoded = decode_jpeg(jpeg, c.configure);
    ASSERT_LE(decoded.colours(), 256);
    std::string gif = write_output(dir, kGifOutput, c.switches);
    // Smallest number of bits that can index the map, at least 1. Sixteen colours give 4, so the
    // flags byte is 0x80 + 3 * 16 + 3 = 0xB3.
    int bits = 1;
    while ((1 << bits) < decoded.colours()) bits++;
    EXPECT_EQ(byte_at(gif, 10), 0x80u + (bits - 1) * 16 + (bits - 1)) << label(c.switches);
    if (!gif_decoder_available()) continue;
    GifPicture picture = decode_gif(dir.file("a.gif"));
    EXPECT_EQ(picture.palette, expected_table(decoded)) << label(c.switches);
    EXPECT_TRUE(picture.indexes == decoded.samples) << label(c.switches);
  }
  // Comes after the loop so that the flags byte is checked for every row before the test is
  // reported as skipped.
  SKIP_WITHOUT_GIF_DECODER();
}

}  // namespace
