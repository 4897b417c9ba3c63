// The BMP files spoolex writes: header fields of both layouts, palettes, padding,
// densities, bottom-up rows equal to the library's, and the file pass on the
// progress line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writer_test_support.h"

namespace {

using namespace decompressor_test;
using namespace writer_test;

// Everything that differs between the two header layouts is gathered here, so one test body can
// run for both. The palette begins at 14 + info_bytes, and a full palette takes 256 * entry_bytes.
struct BmpLayout {
  bool os2;
  std::size_t info_bytes;
  int entry_bytes;
  SpoolexOutput format;
};

// With no palette the pixels start at 14 + 40 = 54 here and at 14 + 12 = 26 for kOs2. With 256
// entries they start at 54 + 1024 = 1078 and at 26 + 768 = 794.
constexpr BmpLayout kWindows = {false, 40, 4, {"-bmp", "a.bmp"}};
constexpr BmpLayout kOs2 = {true, 12, 3, {"-os2", "a.bmp"}};

// width and height are those of the JPEG, before any -scale switch. header_size counts the palette
// too, so it is also the offset of the first pixel byte.
struct HeaderCase {
  const char* what;
  int width, height, components;
  std::vector<std::string> switches;
  BmpLayout layout;
  unsigned bits;
  unsigned colours_used;
  std::uint32_t header_size, file_size;
};

TEST(BmpOutput, HeaderFieldsForEachLayoutAndPixelFormat) {
  // File sizes follow from rows padded to 4 bytes. A 3x2 colour row has 9 bytes and takes 12, so
  // the file is 54 + 2 * 12 = 78 bytes. The 5x1 gray row takes 8, and a 7-pixel colour row takes
  // 24 instead of 21. The quantized cases ask for 10 colours, yet the palette keeps its full 256
  // entries.
  const std::vector<HeaderCase> cases = {
      {"3x2 colour", 3, 2, 3, {}, kWindows, 24, 0, 54, 78},
      {"3x2 colour", 3, 2, 3, {}, kOs2, 24, 0, 26, 50},
      {"1x1 gray", 1, 1, 1, {}, kWindows, 8, 256, 1078, 1082},
      {"1x1 gray", 1, 1, 1, {}, kOs2, 8, 256, 794, 798},
      {"4x3 colour, no padding", 4, 3, 3, {}, kWindows, 24, 0, 54, 54 + 12 * 3},
      {"8x2 gray, no padding", 8, 2, 1, {}, kOs2, 8, 256, 794, 794 + 8 * 2},
      {"16x16 quantized", 16, 16, 3, {"-colors", "10"}, kWindows, 8, 256, 1078, 1078 + 16 * 16},
      {"16x16 quantized", 16, 16, 3, {"-colors", "10"}, kOs2, 8, 256, 794, 794 + 16 * 16},
      {"5x1 forced gray", 5, 1, 3, {"-grayscale"}, kWindows, 8, 256, 1078, 1078 + 8},
      {"7x3 colour at half size", 14, 6, 3, {"-scale", "1/2"}, kWindows, 24, 0, 54, 54 + 24 * 3},
  };
  for (const HeaderCase& c : cases) {
    std::string what = std::string(c.what) + " " + c.layout.format.format_switch;
    FixtureImage image;
    image.width = c.width;
    image.height = c.height;
    image.components = c.components;
    if (c.components == 1) image.jpeg_space = JCS_GRAYSCALE;
    TempDir dir;
    dir.write("a.jpg", make_jpeg(image));
    std::string bmp = write_output(dir, c.layout.format, c.switches);
    unsigned width = static_cast<unsigned>(c.width), height = static_cast<unsigned>(c.height);
    // The ratio is not parsed: a case with -scale counts as 1/2 and needs an even width and
    // height, so that the halving is exact.
    if (!c.switches.empty() && c.switches[0] == "-scale") width /= 2, height /= 2;

    // A file of the wrong size stops the test here, before the fixed offsets below are read from
    // it.
    ASSERT_EQ(bmp.size(), c.file_size) << what;
    EXPECT_EQ(bmp.substr(0, 2), "BM") << what;
    EXPECT_EQ(le32(bmp, 2), c.file_size) << what;
    EXPECT_EQ(le32(bmp, 6), 0u) << what;
    EXPECT_EQ(le32(bmp, 10), c.header_size) << what;
    EXPECT_EQ(le32(bmp, 14), c.layout.info_bytes) << what;
    // The OS/2 header stores width and height in 16 bits and ends after the bit count, so its
    // later fields sit at other offsets. colours_used has no field there and is compared for the
    // Windows layout only.
    if (c.layout.os2) {
      EXPECT_EQ(le16(bmp, 18), width) << what;
      EXPECT_EQ(le16(bmp, 20), height) << what;
      EXPECT_EQ(le16(bmp, 22), 1u) << what;
      EXPECT_EQ(le16(bmp, 24), c.bits) << what;
    } else {
      EXPECT_EQ(le32(bmp, 18), width) << what;
      EXPECT_EQ(le32(bmp, 22), height) << what;
      EXPECT_EQ(le16(bmp, 26), 1u) << what;
      EXPECT_EQ(le16(bmp, 28), c.bits) << what;
      EXPECT_EQ(le32(bmp, 30), 0u) << what << ": compression";
      EXPECT_EQ(le32(bmp, 34), 0u) << what << ": image size";
      EXPECT_EQ(le32(bmp, 38), 0u) << what << ": no density in the JPEG file";
      EXPECT_EQ(le32(bmp, 42), 0u) << what;
      EXPECT_EQ(le32(bmp, 46), c.colours_used) << what;
      EXPECT_EQ(le32(bmp, 50), 0u) << what << ": important colours";
    }
  }
}

// The palette the file should hold: the library's map as B, G, R (and 0), zero
// entries after it, or the gray ramp when there is no map.
std::string expected_palette(const DecodedImage& decoded, const BmpLayout& layout) {
  std::string palette;
  for (int i = 0; i < 256; ++i) {
    // Zeroed anew for each entry, so the fourth byte and the entries past the end of the map stay
    // 0.
    unsigned char entry[4] = {};
    if (!decoded.quantized) {
      entry[0] = entry[1] = entry[2] = static_cast<unsigned char>(i);
    } else if (i < decoded.colours()) {
      // A map of one component has only row 0, so that row supplies all three bytes. Row 2 or 1
      // may be read only for a colour map.
      bool colour = decoded.map_components == 3;
      entry[0] = decoded.colormap[colour ? 2 : 0][i];
      entry[1] = decoded.colormap[colour ? 1 : 0][i];
      entry[2] = decoded.colormap[0][i];
    }
    // Taking 3 bytes drops the trailing zero for OS/2, and taking 4 keeps it for Windows.
    palette.append(reinterpret_cast<char*>(entry), layout.entry_bytes);
  }
  return palette;
}

// The rows of the file, bottom row of the image first, each padded with zeros to a
// multiple of 4 bytes: B, G, R for colour, else the gray values or indexes as given.
std::string expected_rows(const DecodedImage& decoded) {
  std::size_t data_width = static_cast<std::size_t>(decoded.width) * decoded.components;
  // Integer division rounds up to the next multiple of 4: 9 gives 12 / 4 * 4 = 12, while 12 gives
  // 15 / 4 * 4 = 12 and gets no padding.
  std::size_t row_width = (data_width + 3) / 4 * 4;
  std::string rows;
  for (int y = decoded.height - 1; y >= 0; --y) {
    std::string row(reinterpret_cast<const char*>(decoded.row(y)), data_width);
    if (decoded.components == 3) {
      // Exchanging the first and third byte of each pixel turns R, G, B into B, G, R. Indexes and
      // gray values must skip this step, since their neighbours are separate pixels.
      for (std::size_t x = 0; x < data_width; x += 3) std::swap(row[x], row[x + 2]);
    }
    rows += row + std::string(row_width - data_width, '\0');
  }
  return rows;
}

TEST(BmpOutput, PixelsAreTheLibrarysRowsBottomUp) {
  TempDir dir;
  dir.write("map.gif", map_file());
  for_each_image_and_case(dir, settings_cases(), [&](const std::string& jpeg,
                                                      const SettingsCase& c,
                                                      const std::string& what_image) {
    // One library decode with the matching settings serves as the reference for both layouts.
    DecodedImage expected = decode_jpeg(jpeg, c.configure);
    for (const BmpLayout& layout : {kWindows, kOs2}) {
      std::string what = what_image + " " + layout.format.format_switch;
      std::string bmp = write_output(dir, layout.format, c.switches);
      std::size_t pixels_at = le32(bmp, 10);
      std::size_t palette_at = 14 + layout.info_bytes;
      // One component means either gray or palette indexes, and both need a palette in the file.
      // Three components have none, so the pixels follow the header directly.
      bool eight_bit = expected.components == 1;
      EXPECT_EQ(pixels_at, palette_at + (eight_bit ? 256u * layout.entry_bytes : 0)) << what;
      if (eight_bit) {
        // Comparing inside EXPECT_TRUE keeps a failure from printing the binary strings.
        EXPECT_TRUE(bmp.substr(palette_at, pixels_at - palette_at) ==
                    expected_palette(expected, layout))
            << what;
      }
      EXPECT_TRUE(bmp.substr(pixels_at) == expected_rows(expected)) << what;
    }
  });
}

TEST(BmpOutput, QuantizedPaletteIsTheMapThenZeroEntries) {
  TempDir dir;
  const std::string jpeg = make_jpeg(FixtureImage{});
  dir.write("a.jpg", jpeg);
  DecodedImage expected = decode_jpeg(jpeg, [](jpeg_decompress_struct& c) {
    c.quantize_colors = TRUE;
    c.desired_number_of_colors = 10;
  });
  // The loop below reads entries 0 to 9 of the map, so a shorter map must stop the test first.
  ASSERT_EQ(expected.colours(), 10);
  for (const BmpLayout& layout : {kWindows, kOs2}) {
    std::string bmp = write_output(dir, layout.format, {"-colors", "10"});
    std::size_t palette_at = 14 + layout.info_bytes;
    for (int i = 0; i < 256; ++i) {
      std::string entry = bmp.substr(palette_at + i * layout.entry_bytes, layout.entry_bytes);
      // Starts as zero bytes, which is already the wanted value for entries 10 to 255 and for the
      // fourth byte of a Windows entry.
      std::string wanted(layout.entry_bytes, '\0');
      if (i < 10) {
        wanted[0] = static_cast<char>(expected.colormap[2][i]);
        wanted[1] = static_cast<char>(expected.colormap[1][i]);
        wanted[2] = static_cast<char>(expected.colormap[0][i]);
      }
      EXPECT_EQ(entry, wanted) << layout.format.format_switch << " entry " << i;
    }
  }
}

// The same image is written with and without a tight memory limit and compared byte by byte,
// headers and palette included. The three switch lists cover plain output, palette indexes and
// forced gray.
TEST(BmpOutput, AnImageKeptInTemporaryFilesIsWrittenTheSame) {
  TempDir dir;
  for (const FixtureImage& image : colour_and_gray()) {
    dir.write("a.jpg", make_jpeg(image));
    for (const std::vector<std::string>& switches :
         std::vector<std::vector<std::string>>{{}, {"-colors", "10"}, {"-grayscale"}}) {
      std::string in_memory = write_output(dir, kWindows.format, switches);
      // A limit of 1000 bytes leaves room for one row: every row swaps the array.
      std::vector<std::string> limited = switches;
      limited.insert(limited.begin(), {"-maxmemory", "1"});
      EXPECT_TRUE(write_output(dir, kWindows.format, limited) == in_memory) << label(switches);
    }
  }
}

// Unit 2 is dots per centimetre, so 28 becomes 28 * 100 = 2800 dots per metre, with x and y
// converted separately. Unit 1 is dots per inch and unit 0 gives only a ratio; for both the fields
// stay 0.
TEST(BmpOutput, DensityIsGivenOnlyInDotsPerCentimetre) {
  struct DensityCase {
    int unit;
    unsigned x, y;
    std::uint32_t x_per_metre, y_per_metre;
  };
  const DensityCase cases[] = {
      {2, 28, 28, 2800, 2800}, {2, 28, 40, 2800, 4000}, {1, 72, 72, 0, 0}, {0, 3, 2, 0, 0}};
  for (const DensityCase& c : cases) {
    TempDir dir;
    dir.write("a.jpg", with_density(make_jpeg(FixtureImage{}), c.unit, c.x, c.y));
    std::string bmp = write_output(dir, kWindows.format);
    EXPECT_EQ(le32(bmp, 38), c.x_per_metre) << "unit " << c.unit;
    EXPECT_EQ(le32(bmp, 42), c.y_per_metre) << "unit " << c.unit;
  }
}

TEST(BmpOutput, WritingTheFileIsAnExtraProgressPass) {
  FixtureImage image;
  // With 100 rows, one row is one percent of a pass counted in rows, which fits the 0% and 99%
  // looked for below.
  image.height = 100;
  TempDir dir;
  dir.write("a.jpg", make_jpeg(image));
  // No format switch is given, so this also shows that the default output takes the second pass.
  RunResult run = run_in(dir, kSpoolex, {"a.jpg"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("\rPass 1/2:  50% "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\rPass 2/2:   0% "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\rPass 2/2:  99% "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Pass 3"), std::string::npos) << run.err;
}

}  // namespace
