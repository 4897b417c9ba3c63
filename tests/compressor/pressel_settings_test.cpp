// What the compression switches do to the file written, read back from its markers.
#include <gtest/gtest.h>

#include "tests/compressor/compressor_test_support.h"

namespace compressor_test {
namespace {

// The library's standard luminance and chrominance tables (quality 50), zigzag order.
const unsigned kLuminance50Zigzag0 = 16, kChrominance50Zigzag0 = 17;
// Counts of the library's standard DC luminance Huffman table.
const std::string kStandardDcLuminanceCounts = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};

// Compresses a 32x16 colour image with switches; returns the output file.
std::string compress(const std::vector<std::string>& switches,
                     const std::string& image = color_ppm(),
                     const std::vector<std::pair<std::string, std::string>>& files = {}) {
  // A folder for each call means that in.jpg does not exist beforehand, so no overwrite prompt can
  // come up.
  TempDir dir;
  dir.write("in.ppm", image);
  // Side files such as table files and scan scripts lie next to the input, so switches can name
  // them without a path.
  for (const auto& file : files) dir.write(file.first, file.second);
  std::vector<std::string> args = switches;
  args.push_back("in.ppm");
  RunResult r = run_in(dir, kPressel, args);
  // ASSERT macros need a function that returns void, so a failed run is recorded here and the
  // function carries on to its return.
  EXPECT_EQ(r.status, 0) << r.err;
  return dir.read("in.jpg");
}

TEST(PresselSettings, DefaultsAreOptimizedBaselineYCbCrAtQuality75) {
  JpegLayout layout = read_layout(compress({}));
  // 0xC0 is the baseline frame marker; the other tests expect 0xC1 for extended sequential and
  // 0xC2 for progressive.
  EXPECT_EQ(layout.frame_marker, 0xC0);
  EXPECT_EQ(layout.width, 32);
  EXPECT_EQ(layout.height, 16);
  ASSERT_EQ(layout.components.size(), 3u);
  // Luminance sampled 2x2 against 1 for chrominance halves the colour resolution in both
  // directions.
  EXPECT_EQ(layout.components[0].h, 2);
  EXPECT_EQ(layout.components[0].v, 2);
  EXPECT_EQ(layout.components[1].h, 1);
  EXPECT_EQ(layout.components[2].table, 1);
  EXPECT_EQ(layout.quant_tables.at(0).zigzag[0], 8u);  // 16 at 50 percent
  // 17 at 50 percent, rounded: (17 * 50 + 50) / 100 = 9.
  EXPECT_EQ(layout.quant_tables.at(1).zigzag[0], 9u);
  // The first 16 bytes of a Huffman table count its codes by length. Counts other than the
  // standard ones show that the table was fitted to this image.
  EXPECT_NE(layout.huffman_tables.at({0, 0}).substr(0, 16), kStandardDcLuminanceCounts);
  ASSERT_EQ(layout.scans.size(), 1u);
  EXPECT_EQ(layout.scans[0].component_ids.size(), 3u);
  // The value -1 stands for a file that sets no restart interval.
  EXPECT_EQ(layout.restart_interval, -1);
}

// Quality 50 scales the standard tables by 100 percent, so they appear unchanged. Quality 100
// scales them to 0, and since a divisor of 0 is not allowed each entry is raised to 1.
TEST(PresselSettings, QualityScalesTheStandardTables) {
  JpegLayout q50 = read_layout(compress({"-quality", "50"}));
  EXPECT_EQ(q50.quant_tables.at(0).zigzag[0], kLuminance50Zigzag0);
  EXPECT_EQ(q50.quant_tables.at(1).zigzag[0], kChrominance50Zigzag0);
  JpegLayout q100 = read_layout(compress({"-Q", "100"}));
  for (const auto& table : q100.quant_tables)
    EXPECT_EQ(table.second.zigzag, std::vector<unsigned>(64, 1u));
  // Out-of-range qualities are the library's matter: above 100 acts as 100.
  EXPECT_EQ(compress({"-quality", "250"}), compress({"-quality", "100"}));
  // Beyond an int the number is held at its limit, not wrapped (here it would be 50).
  EXPECT_EQ(compress({"-quality", "4294967346"}), compress({"-quality", "100"}));
}

TEST(PresselSettings, BaselineLimitsTablesTo8Bits) {
  // Quality 5 scales by 5000 / 5 = 1000 percent, so 16 becomes 160 and the largest entries pass
  // 255. Those need 16-bit tables, shown by precision 1.
  JpegLayout low = read_layout(compress({"-quality", "5"}));
  EXPECT_EQ(low.frame_marker, 0xC1);  // 16-bit tables are not baseline
  EXPECT_EQ(low.quant_tables.at(0).precision, 1);
  EXPECT_EQ(low.quant_tables.at(0).zigzag[0], 160u);
  JpegLayout forced = read_layout(compress({"-quality", "5", "-baseline"}));
  EXPECT_EQ(forced.frame_marker, 0xC0);
  for (const auto& table : forced.quant_tables) {
    EXPECT_EQ(table.second.precision, 0);
    for (unsigned value : table.second.zigzag) EXPECT_LE(value, 255u);
  }
  // The standard table ends with 99, which would scale to 990; -baseline holds it at 255.
  EXPECT_EQ(forced.quant_tables.at(0).zigzag[63], 255u);
}

// The first table runs from 2 to 128, with a different value at each position, so an entry put in
// the wrong order is noticed. The second is flat and only has to be told apart from the first.
std::string table_file() {
  std::string text = "# two tables, row by row\n";
  for (int n = 1; n <= 64; ++n) text += std::to_string(n * 2) + (n % 8 == 0 ? "\n" : " ");
  for (int n = 0; n < 64; ++n) text += "6 ";
  return text;
}

TEST(PresselSettings, TableFileReplacesTheTablesScaledByTheQuality) {
  JpegLayout at50 = read_layout(
      compress({"-quality", "50", "-qtables", "t.txt"}, color_ppm(), {{"t.txt", table_file()}}));
  // The file lists rows while the marker is in zigzag order, so position k must hold the entry at
  // kNaturalOrder[k]. For k = 2 that is index 8, the start of the second row, with the value 2 * 9
  // = 18.
  for (int k = 0; k < 64; ++k)
    EXPECT_EQ(at50.quant_tables.at(0).zigzag[k], 2u * (kNaturalOrder[k] + 1)) << k;
  EXPECT_EQ(at50.quant_tables.at(1).zigzag, std::vector<unsigned>(64, 6u));
  // Without -quality the file's values stand as written; an explicit 75 halves them.
  EXPECT_EQ(
      read_layout(compress({"-qt", "t.txt"}, color_ppm(), {{"t.txt", table_file()}})).quant_tables,
      at50.quant_tables);
  JpegLayout at75 =
      read_layout(compress({"-q", "75", "-qt", "t.txt"}, color_ppm(), {{"t.txt", table_file()}}));
  // Halving rounds as (value * 50 + 50) / 100 in whole numbers: 2 gives 1, 128 gives 64 and 6
  // gives 3.
  EXPECT_EQ(at75.quant_tables.at(0).zigzag[0], 1u);
  EXPECT_EQ(at75.quant_tables.at(0).zigzag[63], 64u);
  EXPECT_EQ(at75.quant_tables.at(1).zigzag, std::vector<unsigned>(64, 3u));
}

// When the list is shorter than the number of components its last value carries on, so 1,0 gives
// the slots 1, 0, 0. With 0 alone no component uses the second table, and it is left out of the
// file.
TEST(PresselSettings, TableSlotsAssignTablesToComponents) {
  JpegLayout one = read_layout(compress({"-qslots", "0"}));
  for (const auto& c : one.components) EXPECT_EQ(c.table, 0);
  EXPECT_EQ(one.quant_tables.size(), 1u);
  JpegLayout mixed = read_layout(compress({"-qs", "1,0"}));
  EXPECT_EQ(mixed.components[0].table, 1);
  EXPECT_EQ(mixed.components[1].table, 0);
  EXPECT_EQ(mixed.components[2].table, 0);
}

TEST(PresselSettings, SamplingFactorsPerComponent) {
  JpegLayout full = read_layout(compress({"-sample", "1x1"}));
  for (const auto& c : full.components) {
    EXPECT_EQ(c.h, 1);
    EXPECT_EQ(c.v, 1);
  }
  // The x between the factors may be in either case. 2x1 halves the colour resolution across but
  // not down.
  JpegLayout wide = read_layout(compress({"-sa", "2X1,1x1,1x1"}));
  EXPECT_EQ(wide.components[0].h, 2);
  EXPECT_EQ(wide.components[0].v, 1);
}

TEST(PresselSettings, ProgressiveWritesTheLibrarysSimpleProgression) {
  JpegLayout layout = read_layout(compress({"-progressive"}));
  EXPECT_EQ(layout.frame_marker, 0xC2);
  // The library's progression for YCbCr has ten scans. The first holds the DC values of the three
  // components with the lowest bit held back (al = 1) for a later scan, and AC coefficients, from
  // index 1, start in the second.
  ASSERT_EQ(layout.scans.size(), 10u);
  EXPECT_EQ(layout.scans[0].component_ids.size(), 3u);
  EXPECT_EQ(layout.scans[0].se, 0);
  EXPECT_EQ(layout.scans[0].al, 1);
  EXPECT_EQ(layout.scans[1].ss, 1);
}

TEST(PresselSettings, ScanScriptDefinesTheScansAndOverridesProgressive) {
  // One scan for the DC values of all three components, then coefficients 1 to 63 of each
  // component alone. The script counts components from 0, while the file numbers them from 1.
  const std::string script = "0 1 2: 0 0 0 0;\n0: 1 63 0 0;\n1: 1 63 0 0;\n2: 1 63 0 0;\n";
  // The second variant gives both switches. If -progressive won, there would be ten scans instead
  // of four.
  for (const std::vector<std::string>& switches :
       {std::vector<std::string>{"-scans", "s.txt"}, {"-progressive", "-sc", "s.txt"}}) {
    JpegLayout layout = read_layout(compress(switches, color_ppm(), {{"s.txt", script}}));
    EXPECT_EQ(layout.frame_marker, 0xC2);
    ASSERT_EQ(layout.scans.size(), 4u);
    EXPECT_EQ(layout.scans[0].component_ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(layout.scans[0].se, 0);
    EXPECT_EQ(layout.scans[3].component_ids, (std::vector<int>{3}));
    EXPECT_EQ(layout.scans[3].ss, 1);
    EXPECT_EQ(layout.scans[3].se, 63);
  }
}

TEST(PresselSettings, RestartIntervalInRowsOrInBlocks) {
  // 32 pixels with 2x2 sampling are two MCUs per row; 16 rows of pixels one MCU row.
  JpegLayout rows = read_layout(compress({"-restart", "1"}, color_ppm(32, 48)));
  // An image 48 pixels high has three MCU rows, six MCUs in all. An interval of 2 cuts them into
  // three parts with two markers between; an interval of 3 leaves two parts and one marker.
  EXPECT_EQ(rows.restart_interval, 2);
  EXPECT_EQ(rows.restart_markers, 2);
  JpegLayout blocks = read_layout(compress({"-r", "3B"}, color_ppm(32, 48)));
  EXPECT_EQ(blocks.restart_interval, 3);
  EXPECT_EQ(blocks.restart_markers, 1);
  JpegLayout none = read_layout(compress({"-restart", "0"}));
  EXPECT_EQ(none.restart_interval, -1);
}

TEST(PresselSettings, SmoothingAndDctMethodChangeTheCodedData) {
  // At quality 100 the divisors are 1, so the small rounding differences between the DCT methods
  // survive into the file. Quantizing more coarsely could hide them.
  std::string plain = compress({"-quality", "100"});
  EXPECT_EQ(compress({"-quality", "100", "-dct", "int"}), plain);
  EXPECT_NE(compress({"-quality", "100", "-dct", "fast"}), plain);
  EXPECT_NE(compress({"-quality", "100", "-dct", "float"}), plain);
  EXPECT_EQ(compress({"-quality", "100", "-smooth", "0"}), plain);
  std::string smoothed = compress({"-quality", "100", "-smooth", "60"});
  EXPECT_NE(smoothed, plain);
  JpegLayout layout = read_layout(smoothed);
  EXPECT_EQ(layout.frame_marker, 0xC0);
  EXPECT_EQ(layout.components.size(), 3u);
}

TEST(PresselSettings, GrayscaleWritesOneComponentForColourInput) {
  JpegLayout layout = read_layout(compress({"-grayscale"}));
  ASSERT_EQ(layout.components.size(), 1u);
  // A lone component needs no subsampling, so its factor is 1 and not the 2 that luminance has in
  // a colour file.
  EXPECT_EQ(layout.components[0].h, 1);
  EXPECT_EQ(layout.scans.size(), 1u);
  EXPECT_EQ(read_layout(compress({"-greyscale"})).components.size(), 1u);
  // Grayscale input gives a one-component file without the switch.
  EXPECT_EQ(read_layout(compress({}, gray_pgm())).components.size(), 1u);
}

TEST(PresselSettings, NooptimizeWritesTheStandardHuffmanTables) {
  JpegLayout plain = read_layout(compress({"-nooptimize"}));
  EXPECT_EQ(plain.huffman_tables.at({0, 0}).substr(0, 16), kStandardDcLuminanceCounts);
  // A DC and an AC table each for luminance and for chrominance.
  EXPECT_EQ(plain.huffman_tables.size(), 4u);
  // A later -optimize turns it back on.
  JpegLayout again = read_layout(compress({"-noo", "-opt"}));
  EXPECT_NE(again.huffman_tables.at({0, 0}).substr(0, 16), kStandardDcLuminanceCounts);
}

// Settings add up along the command line: -grayscale still holds for b.ppm, while -quality 50
// comes too late for a.ppm, which keeps the first entry 8 of quality 75.
TEST(PresselSettings, SwitchesBetweenInputsApplyToLaterFilesOnly) {
  TempDir dir;
  dir.write("a.ppm", color_ppm());
  dir.write("b.ppm", color_ppm());
  RunResult r = run_in(dir, kPressel, {"-grayscale", "a.ppm", "-quality", "50", "b.ppm"});
  ASSERT_EQ(r.status, 0) << r.err;
  JpegLayout a = read_layout(dir.read("a.jpg"));
  JpegLayout b = read_layout(dir.read("b.jpg"));
  EXPECT_EQ(a.components.size(), 1u);
  EXPECT_EQ(a.quant_tables.at(0).zigzag[0], 8u);
  EXPECT_EQ(b.components.size(), 1u);
  EXPECT_EQ(b.quant_tables.at(0).zigzag[0], kLuminance50Zigzag0);
}

}  // namespace
}  // namespace compressor_test
