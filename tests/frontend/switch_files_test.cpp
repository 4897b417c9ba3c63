/*
 * Tests the parsers that fill a libjpeg compression object from text: quantization-table files,
 * scan scripts, and the component lists for table slots and sampling factors. The fixture prepares
 * a small RGB image with the library's defaults; its helpers write the text to a file, call the
 * parser and return what it printed. The tests then compare the result, the message and the fields
 * left in cinfo. What remains after a failure is part of the contract: tables and list entries
 * read before the bad spot stay set, whereas a refused scan script sets no scans. One test goes on
 * to compress an image with a parsed script.
 */
#include "frontend/switch_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/in_process.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/run_program.h"

namespace {

// n numbers first, first + 1, ... separated by blanks.
std::string numbers(int n, int first = 1) {
  std::string text;
  // The blank after the last number lets callers append more text, or the same table again,
  // without two numbers running together.
  for (int i = 0; i < n; ++i) text += std::to_string(first + i) + " ";
  return text;
}

std::string repeat(const std::string& text, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += text;
  return all;
}

// The message template with its one %s replaced by the file name.
std::string with_name(std::string message, const std::string& name) {
  std::size_t at = message.find("%s");
  // An empty template stands for success and has no %s, so it passes through unchanged.
  if (at != std::string::npos) message.replace(at, 2, name);
  return message;
}

class SwitchFilesTest : public testing::Test, protected CompressObject {
 protected:
  void SetUp() override {
    cinfo.image_width = 16;
    cinfo.image_height = 16;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Must come after in_color_space is set, since the library derives the JPEG colour space and
    // the components from it. It also fills table slots 0 and 1 and allocates comp_info.
    jpeg_set_defaults(&cinfo);
  }

  // Each call returns what reached the error stream; ok gets the result.
  std::string read_tables(const std::string& text, bool* ok, int scale = 100,
                          boolean baseline = FALSE) {
    dir.write("tables.txt", text);
    // The capture opens after the file is written and closes in the return statement, so the text
    // holds only what the parser printed.
    testing::internal::CaptureStderr();
    *ok = read_quant_table_file(&cinfo, dir.file("tables.txt").c_str(), scale, baseline);
    return testing::internal::GetCapturedStderr();
  }
  std::string read_scans(const std::string& text, bool* ok) {
    dir.write("scans.txt", text);
    testing::internal::CaptureStderr();
    *ok = read_scan_script_file(&cinfo, dir.file("scans.txt").c_str());
    return testing::internal::GetCapturedStderr();
  }

  unsigned table_value(int slot, int index) const {
    return cinfo.quant_tbl_ptrs[slot]->quantval[index];
  }

  TempDir dir;
};

// ---- quantization-table file ----

TEST_F(SwitchFilesTest, OneTableWithCommentsGoesToSlotZero) {
  unsigned slot1_before = table_value(1, 0);
  bool ok = false;
  // The # directly behind 64 has to end the number as well as start a comment, and the last
  // comment has to end with the file.
  std::string err = read_tables("# my table\n" + numbers(63) + "64# right after a number\n"
                                "# a last comment without line feed",
                                &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(err, "");
  // The numbers are stored in the order of the file, number i + 1 at index i, with no zigzag
  // reordering.
  for (int i = 0; i < DCTSIZE2; ++i) EXPECT_EQ(table_value(0, i), unsigned(i + 1)) << i;
  EXPECT_EQ(table_value(1, 0), slot1_before);
}

TEST_F(SwitchFilesTest, TableFileCases) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    const char* message;  // %s is the file name
    int installed;        // slots 0.. that hold the file's values (first + 64 * slot)
  };
  const std::string table = numbers(64);
  // The message depends on where the bad character stands. At the start of a table it is
  // "Non-numeric data", as for the leading minus sign; once a table has begun it is "Invalid table
  // data", as for the second comma in "1,,2". Complete tables before the fault stay installed: 65
  // numbers fill slot 0 and then fail on an unfinished second table.
  const Case cases[] = {
      {"empty", "", true, "", 0},
      {"comments only", "# nothing\n   # here\n", true, "", 0},
      {"one punctuation mark between numbers", "1,2;3\t4\r\n" + numbers(60, 5), true, "", 1},
      {"four tables", repeat(table, 4), true, "", 4},
      {"65 numbers", numbers(65), false, "Invalid table data in file %s\n", 1},
      {"five tables", repeat(table, 5), false, "Too many tables in file %s\n", 4},
      {"word after a table", table + "\nword\n", false, "Non-numeric data in file %s\n", 1},
      {"word inside a table", numbers(30) + "word " + numbers(34), false,
       "Invalid table data in file %s\n", 0},
      {"two marks between numbers", "1,,2 " + numbers(62, 3), false,
       "Invalid table data in file %s\n", 0},
      {"minus sign", "-1 " + numbers(63, 2), false, "Non-numeric data in file %s\n", 0},
      {"table cut short by the file end", numbers(63), false, "Invalid table data in file %s\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jpeg_set_defaults(&cinfo);
    // Every value of the file's first table is 1..64, which no default table matches.
    for (int slot = 0; slot < NUM_QUANT_TBLS; ++slot) {
      // Slots 2 and 3 may still hold tables from an earlier case, which jpeg_set_defaults does not
      // remove. The mark 999 makes them count as not installed; a slot that was not allocated yet
      // is skipped.
      if (cinfo.quant_tbl_ptrs[slot] != nullptr) cinfo.quant_tbl_ptrs[slot]->quantval[0] = 999;
    }
    bool ok = !c.ok;
    std::string err = read_tables(c.text, &ok);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(err, with_name(c.message, dir.file("tables.txt")));
    for (int slot = 0; slot < NUM_QUANT_TBLS; ++slot) {
      bool installed = cinfo.quant_tbl_ptrs[slot] != nullptr && table_value(slot, 0) != 999;
      // Checks both directions: with installed at 1, slot 0 must have changed and slots 1 to 3
      // must not.
      EXPECT_EQ(installed, slot < c.installed) << "slot " << slot;
    }
  }
}

TEST_F(SwitchFilesTest, TableValuesAreScaledAndLimited) {
  struct Case {
    std::string value;
    int scale;
    boolean baseline;
    unsigned expected;
  };
  // Values are scaled with rounding and then held between 1 and 32767, or 255 for baseline. So 0
  // becomes 1, and 40000 at 100 percent becomes 32767. In the last row the scale multiplies an
  // already huge value by 50, and the product must still end at the cap and not wrap to a small
  // number.
  const Case cases[] = {
      {"100", 100, FALSE, 100},
      {"100", 50, FALSE, 50},
      {"3", 50, FALSE, 2},  // (3 * 50 + 50) / 100
      {"0", 100, FALSE, 1},
      {"1000", 100, FALSE, 1000},
      {"1000", 100, TRUE, 255},
      {"40000", 100, FALSE, 32767},
      // Too large for 32 bits: kept at the largest value, then limited as any other.
      {"99999999999999999999", 100, FALSE, 32767},
      {"99999999999999999999", 5000, TRUE, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value + " at " + std::to_string(c.scale));
    bool ok = false;
    EXPECT_EQ(read_tables(repeat(c.value + " ", 64), &ok, c.scale, c.baseline), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(table_value(0, 0), c.expected);
    // Index 63 shows that scaling and limits reach the end of the table.
    EXPECT_EQ(table_value(0, 63), c.expected);
  }
}

TEST_F(SwitchFilesTest, UnreadableTableFile) {
  // The folder is the less obvious case: on Linux fopen can open a folder for reading and only the
  // first read fails. It must give the same message as a missing file.
  for (const std::string& name : {dir.file("missing.txt"), dir.path()}) {
    SCOPED_TRACE(name);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(read_quant_table_file(&cinfo, name.c_str(), 100, FALSE));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open table file " + name + "\n");
  }
}

// ---- scan-script file ----

struct Scan {
  std::vector<int> components;
  int Ss, Se, Ah, Al;
};

std::vector<Scan> scans_of(const jpeg_compress_struct& cinfo) {
  std::vector<Scan> scans;
  for (int i = 0; i < cinfo.num_scans; ++i) {
    const jpeg_scan_info& s = cinfo.scan_info[i];
    // Only the first comps_in_scan places of component_index hold values, so the copy stops there.
    std::vector<int> components(s.component_index, s.component_index + s.comps_in_scan);
    scans.push_back({components, s.Ss, s.Se, s.Ah, s.Al});
  }
  return scans;
}

// Turns the list into one string, so that a failed comparison prints the whole script. A scan of
// components 0 and 1 without further values reads "0 1 : 0 63 0 0; ".
std::string describe(const std::vector<Scan>& scans) {
  std::string text;
  for (const Scan& s : scans) {
    for (int c : s.components) text += std::to_string(c) + " ";
    text += ": " + std::to_string(s.Ss) + " " + std::to_string(s.Se) + " " + std::to_string(s.Ah) +
            " " + std::to_string(s.Al) + "; ";
  }
  return text;
}

TEST_F(SwitchFilesTest, ScanScriptCases) {
  struct Case {
    std::string text;
    const char* message;   // %s is the file name; empty for success
    std::string expected;  // the entries read, as describe() writes them
  };
  const std::string int_max = std::to_string(2147483647);
  // The four numbers after the colon are given together or not at all; without them a scan covers
  // 0 to 63 with 0 and 0. The last entry needs no semicolon. A bad character at the start of an
  // entry is "Non-numeric data", one inside it is an "Invalid scan entry format". The parser does
  // not judge the numbers: component 3 of a three-component image and a start of 2147483647 are
  // both stored. After a refusal not even the good entries before it are kept, as "0; 1; x" shows.
  const Case cases[] = {
      {"0 1 2: 0 0 0 0; 0: 1 5 0 2;", "", "0 1 2 : 0 0 0 0; 0 : 1 5 0 2; "},
      {"0,1,2;", "", "0 1 2 : 0 63 0 0; "},
      {"0,1,2", "", "0 1 2 : 0 63 0 0; "},
      {"0 # luminance first\n:1-5,0/2\n;\r\n1 2", "", "0 : 1 5 0 2; 1 2 : 0 63 0 0; "},
      {"3 2 1 0: 0 0 0 0", "", "3 2 1 0 : 0 0 0 0; "},
      {"0: 99999999999999 63 0 0;", "", "0 : " + int_max + " 63 0 0; "},
      {"", "", ""},
      {"# only a comment", "", ""},
      {"0 1 2 3 4;", "Too many components in one scan in file %s\n", ""},
      {"0: 1 5 0 2 3;", "Invalid scan entry format in file %s\n", ""},
      {"0: 1 5;", "Invalid scan entry format in file %s\n", ""},
      {"0: 1 5: 0 2;", "Invalid scan entry format in file %s\n", ""},
      {"0: 1 5 0 2:", "Invalid scan entry format in file %s\n", ""},
      {"0 x;", "Invalid scan entry format in file %s\n", ""},
      {"0,,1;", "Invalid scan entry format in file %s\n", ""},
      {"0; 1; x", "Non-numeric data in file %s\n", ""},
      {";", "Non-numeric data in file %s\n", ""},
      {"0;;", "Non-numeric data in file %s\n", ""},
      {repeat("0;", 100), "", repeat("0 : 0 63 0 0; ", 100)},
      {repeat("0;", 101), "Too many scans defined in file %s\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Also clears scan_info and num_scans, so the script of the case before cannot pass for this
    // one's result.
    jpeg_set_defaults(&cinfo);
    bool ok = false;
    std::string err = read_scans(c.text, &ok);
    EXPECT_EQ(ok, c.message[0] == '\0');
    EXPECT_EQ(err, with_name(c.message, dir.file("scans.txt")));
    EXPECT_EQ(describe(scans_of(cinfo)), c.expected);
  }
}

TEST_F(SwitchFilesTest, ScriptWithoutEntriesKeepsTheScansSet) {
  jpeg_simple_progression(&cinfo);
  // Pointer and count are both compared, because installing an empty list would discard the
  // progression chosen earlier.
  const jpeg_scan_info* before = cinfo.scan_info;
  int count = cinfo.num_scans;
  bool ok = false;
  EXPECT_EQ(read_scans("\n# no scans\n", &ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(cinfo.scan_info, before);
  EXPECT_EQ(cinfo.num_scans, count);
}

TEST_F(SwitchFilesTest, UnreadableScanFile) {
  for (const std::string& name : {dir.file("missing.txt"), dir.path()}) {
    SCOPED_TRACE(name);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(read_scan_script_file(&cinfo, name.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Can't open scan definition file " + name + "\n");
  }
}

// The list lives in the image pool and the library compresses with it.
TEST_F(SwitchFilesTest, ScriptDrivesTheCompression) {
  bool ok = false;
  // Five entries: the first coefficient of component 0, then that of 1 and 2 together, then the
  // rest of each component alone, since a progressive scan beyond the first coefficient may hold
  // just one component.
  read_scans("0: 0 0 0 0; 1 2: 0 0 0 0; 0: 1 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0;", &ok);
  ASSERT_TRUE(ok);
  MemoryDestination output;
  // The destination has to be in place before jpeg_start_compress, which begins writing to it.
  jpeg_mem_dest(&cinfo, &output.buffer, &output.size);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> pixels = fixture_pixels(16, 16, 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    // A row is 16 * 3 = 48 bytes, so next_scanline 15 starts at byte 720.
    JSAMPROW row = &pixels[cinfo.next_scanline * 16 * 3];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // With several scans the library goes on coding from stored coefficients in this call, so the
  // output is complete only after it.
  jpeg_finish_compress(&cinfo);
  const std::string bytes = output.bytes();
  int scans = 0;
  // Within coded data an FF byte is followed by a stuffed 00 unless it starts a marker, so
  // counting FF DA pairs counts scans. Writing the bound as i + 1 avoids size() - 1, which would
  // wrap for empty output.
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == '\xFF' && bytes[i + 1] == '\xDA') ++scans;
  }
  EXPECT_EQ(scans, 5);
  EXPECT_EQ(decode_jpeg(bytes).width, 16);
}

// ---- component lists ----

// One digit per component 0..9.
std::string slots_of(const jpeg_compress_struct& cinfo) {
  std::string digits;
  // comp_info has room for MAX_COMPONENTS entries whatever the image uses, so all ten can be read
  // although this image has three.
  for (int ci = 0; ci < MAX_COMPONENTS; ++ci) digits += std::to_string(cinfo.comp_info[ci].quant_tbl_no);
  return digits;
}

std::string factors_of(const jpeg_compress_struct& cinfo) {
  std::string text;
  for (int ci = 0; ci < MAX_COMPONENTS; ++ci) {
    text += std::to_string(cinfo.comp_info[ci].h_samp_factor) + "x" +
            std::to_string(cinfo.comp_info[ci].v_samp_factor) + " ";
  }
  return text;
}

TEST_F(SwitchFilesTest, TableSlotCases) {
  struct Case {
    const char* text;
    bool ok;
    const char* message;
    const char* slots;  // after the call, from all 3s before it
  };
  const char* kRange = "JPEG quantization tables are numbered 0..3\n";
  // A short list goes on with its last number, so "0,1" gives 0 and then nine 1s, and an empty one
  // gives 0 throughout. Numbers past the tenth component are ignored. Blanks may stand before a
  // number but not after it: "0,1 " sets component 0 and fails before storing the 1. Bad syntax is
  // refused without a message; a number outside 0..3, however long, prints the range.
  const Case cases[] = {
      {"1", true, "", "1111111111"},
      {"0,1", true, "", "0111111111"},
      {"", true, "", "0000000000"},
      {"2,", true, "", "2222222222"},
      {" +2,\t1,-0", true, "", "2100000000"},
      {"0,1,2,3,0,1,2,3,0,1,2", true, "", "0123012301"},
      {"0 ,1", false, "", "3333333333"},
      {"0,1 ", false, "", "0333333333"},
      {"1,,2", false, "", "1333333333"},
      {"x", false, "", "3333333333"},
      {"+", false, "", "3333333333"},
      {" ", false, "", "3333333333"},
      {"1.5", false, "", "3333333333"},
      {"4", false, kRange, "3333333333"},
      {"0,1,4", false, kRange, "0133333333"},
      {"-1", false, kRange, "3333333333"},
      {"99999999999999999999", false, kRange, "3333333333"},
      {"-99999999999999999999", false, kRange, "3333333333"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No refused row stores a 3, so after a failure a 3 marks a component that was not reached.
    for (int ci = 0; ci < MAX_COMPONENTS; ++ci) cinfo.comp_info[ci].quant_tbl_no = 3;
    testing::internal::CaptureStderr();
    EXPECT_EQ(set_table_slots(&cinfo, c.text), c.ok);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(slots_of(cinfo), c.slots);
  }
}

TEST_F(SwitchFilesTest, SamplingFactorCases) {
  struct Case {
    const char* text;
    bool ok;
    const char* message;
    std::string factors;  // after the call, from all 3x3 before it
  };
  const char* kRange = "JPEG sampling factors must be 1..4\n";
  const std::string ones = repeat("1x1 ", 9);
  const std::string threes = repeat("3x3 ", 9);
  // Unlike the table slots, components beyond the list get 1x1 and not the last pair: "2x2" gives
  // one 2x2 and nine 1x1. A pair is stored only when both halves are valid, so "1x0" leaves its
  // component at 3x3, while in "2x2,-1x1" the first pair stays. Blanks may come before either
  // number, but not before the x or the comma.
  const Case cases[] = {
      {"2x2", true, "", "2x2 " + ones},
      {"2X1,1x1,1x1", true, "", "2x1 " + ones},
      {"", true, "", "1x1 " + ones},
      {"4x4,1x2,", true, "", "4x4 1x2 " + repeat("1x1 ", 8)},
      {" 2x +1", true, "", "2x1 " + ones},
      {"2*2", false, "", "3x3 " + threes},
      {"2 x2", false, "", "3x3 " + threes},
      {"2x2 ,1x1", false, "", "3x3 " + threes},
      {"2x", false, "", "3x3 " + threes},
      {"2", false, "", "3x3 " + threes},
      {"x2", false, "", "3x3 " + threes},
      {"2x2,,1x1", false, "", "2x2 " + threes},
      {"5x1", false, kRange, "3x3 " + threes},
      {"1x0", false, kRange, "3x3 " + threes},
      {"2x2,-1x1", false, kRange, "2x2 " + threes},
      {"1x99999999999999999999", false, kRange, "3x3 " + threes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (int ci = 0; ci < MAX_COMPONENTS; ++ci) {
      // The value 3 is allowed but appears in none of the texts, so 3x3 afterwards means that the
      // component was not touched.
      cinfo.comp_info[ci].h_samp_factor = 3;
      cinfo.comp_info[ci].v_samp_factor = 3;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(set_sampling_factors(&cinfo, c.text), c.ok);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(factors_of(cinfo), c.factors);
  }
}

}  // namespace
