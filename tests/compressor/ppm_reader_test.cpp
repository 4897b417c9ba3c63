// The PPM/PGM reader on its own (value map, forms, header syntax, errors) and the
// files pressel makes from the same pixels in different forms.
#include <gtest/gtest.h>

#include <cctype>

#include "compressor/image_source.h"
#include "codec/addon_messages.h"
#include "tests/compressor/compressor_test_support.h"
#include "tests/compressor/source_harness.h"

namespace compressor_test {
namespace {

// What the reader delivered, as numbers for readable comparisons.
struct ReadResult {
  int error = 0;  // code of the fatal error; 0 when the whole image went through
  unsigned width = 0, height = 0;
  int components = 0;
  J_COLOR_SPACE color_space = JCS_UNKNOWN;
  std::vector<unsigned> samples;
  std::string trace;
};

// Runs the reader as the driver does, at trace level 1, into a JPEG in memory.
ReadResult read_pnm(const std::string& bytes) {
  SourceRunOptions options;
  options.trace_level = 1;
  SourceRun run = run_source(open_ppm_source, bytes, options);
  ReadResult result;
  // run.ok is set only after jpeg_finish_compress has returned; a fatal error jumps out earlier
  // and leaves its message code instead.
  result.error = run.ok ? 0 : run.error_code;
  // A run that finished without writing any JPEG bytes gets -1, so that it cannot pass for a
  // success.
  if (run.ok && run.jpeg.empty()) result.error = -1;
  result.width = run.width;
  result.height = run.height;
  result.components = run.components;
  result.color_space = run.color_space;
  result.samples.assign(run.pixels.begin(), run.pixels.end());
  result.trace = run.trace;
  return result;
}

// Adding half the maximum before the division rounds to the nearest value: 8 of 15 gives (2040 +
// 7) / 15 = 136. With maximum 65535 the largest sum is 16744192, well inside 32 bits.
unsigned scaled(unsigned v, unsigned maximum) { return (v * 255 + maximum / 2) / maximum; }

// Every value 0..maximum in text and raw form goes through the value map.
TEST(PpmReader, ValueMapScalesEveryValueToNearest) {
  for (unsigned maximum : {1u, 15u, 255u, 65535u}) {
    std::vector<unsigned> values;
    for (unsigned v = 0; v <= maximum; ++v) values.push_back(v);
    // The image must hold the values with none left over: maximum 15 gives 16x1, and 65535 gives
    // 256x256.
    int width = static_cast<int>(std::min<std::size_t>(values.size(), 256));
    int height = static_cast<int>(values.size()) / width;
    std::vector<unsigned> expected;
    for (unsigned v : values) expected.push_back(scaled(v, maximum));
    for (char form : {'2', '5'}) {
      SCOPED_TRACE(std::string("P") + form + " maximum " + std::to_string(maximum));
      ReadResult r = read_pnm(make_pnm(form, width, height, maximum, values));
      ASSERT_EQ(r.error, 0);
      EXPECT_EQ(r.samples, expected);
    }
  }
}

struct SampleCase {
  std::string bytes;
  std::vector<unsigned> samples;
};

TEST(PpmReader, SamplesOfEachForm) {
  // Cases with a zero byte pass an explicit length, because a string built from a plain literal
  // stops at the first zero; the count has to change along with the bytes. Two-byte samples have
  // the high byte first: 0x01F4 is 500, and 500 of 1000 gives (127500 + 500) / 1000 = 128.
  const SampleCase cases[] = {
      {std::string("P6\n2 1\n255\n\x01\x02\x03\xFA\x80\x00", 17), {1, 2, 3, 250, 128, 0}},
      {"P5\n2 1\n15\n\x0F\x08", {255, 136}},
      {std::string("P5 2 1 1\n\x00\x01", 11), {0, 255}},
      {std::string("P5 3 1 65535\n\x80\x00\xFF\xFF\x00\x81", 19), {128, 255, 1}},
      {std::string("P6 1 1 1000\n\x03\xE8\x01\xF4\x00\x00", 18), {255, 128, 0}},
      {"P3\n1 1\n65535\n32768 65535 0\n", {128, 255, 0}},
      {"P3 2 1 255 1 2 3 4 5 6", {1, 2, 3, 4, 5, 6}},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 12));
    ReadResult r = read_pnm(c.bytes);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.samples, c.samples);
  }
}

// Chosen behaviour: a sample above the maximum is read as the maximum, in every
// form, so no lookup leaves the value map.
TEST(PpmReader, SamplesAboveTheMaximumCountAsTheMaximum) {
  // Values one above the maximum stand beside far larger ones: 0x65 is 101 against 100, and 0x012D
  // is 301 against 300. The twenty nines do not fit into 64 bits, so a reader that let the number
  // wrap round could deliver a small sample.
  const SampleCase cases[] = {
      {"P5 2 1 15\n\xC8\xFF", {255, 255}},
      {"P6 1 1 100\n\xFF\x65\x64", {255, 255, 255}},
      {"P5 2 1 300\n\xFF\xFF\x01\x2D", {255, 255}},
      {"P2 3 1 15\n16 99999999999999999999 15", {255, 255, 255}},
      {"P3 1 1 1\n2 1 0", {255, 255, 0}},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 12));
    ReadResult r = read_pnm(c.bytes);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.samples, c.samples);
  }
}

TEST(PpmReader, FormsSetComponentsColourSpaceAndTrace) {
  struct FormCase {
    char form;
    int components;
    J_COLOR_SPACE space;
    std::string trace;
  };
  const FormCase cases[] = {
      {'2', 1, JCS_GRAYSCALE, "5x3 text PGM image"},
      {'3', 3, JCS_RGB, "5x3 text PPM image"},
      {'5', 1, JCS_GRAYSCALE, "5x3 PGM image"},
      {'6', 3, JCS_RGB, "5x3 PPM image"},
  };
  for (const FormCase& c : cases) {
    // 200 needs scaling, 255 does not, and 4095 takes two bytes per raw sample; the traced line
    // and the colour space must not depend on that.
    for (unsigned maximum : {200u, 255u, 4095u}) {
      ReadResult r =
          read_pnm(make_pnm(c.form, 5, 3, maximum, pattern_samples(5, 3, c.components, maximum)));
      SCOPED_TRACE(std::string("P") + c.form + " maximum " + std::to_string(maximum));
      ASSERT_EQ(r.error, 0);
      EXPECT_EQ(r.width, 5u);
      EXPECT_EQ(r.height, 3u);
      EXPECT_EQ(r.components, c.components);
      EXPECT_EQ(r.color_space, c.space);
      EXPECT_EQ(r.trace, c.trace + "\n");
      EXPECT_EQ(r.samples.size(), 15u * c.components);
    }
  }
}

TEST(PpmReader, CommentsCountAsWhiteSpace) {
  // A comment may touch the number before it, as in 2#width, and still ends that number. In the
  // raw case the line feed that closes the comment is also the white space after the maximum, so
  // the very next byte, 0x07, is the sample.
  const SampleCase cases[] = {
      {"P2 # made by hand\n2 1\n# maximum next\n255\n7 9\n", {7, 9}},
      {"P2\n2#width\n1\n255\n7\n#between samples\n9", {7, 9}},
      {"P5\n1 1\n255#the comment ends the header\n\x07", {7}},
      {"P3\r\n1\t1\r\n255\n\n1\n2\n\n3", {1, 2, 3}},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 12));
    ReadResult r = read_pnm(c.bytes);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.samples, c.samples);
  }
}

struct ErrorCase {
  std::string bytes;
  int code;
};

TEST(PpmReader, ErrorsAndTheirCodes) {
  // Zero sizes and a maximum outside 1..65535 share the code of a wrong signature. Two samples at
  // maximum 65535 need four bytes, so three end in the end-of-file error. 65501 is one more than
  // libjpeg's largest dimension, and the twenty-digit height must count as too big, not wrap to a
  // small one.
  const ErrorCase cases[] = {
      {"", PpmSignatureMissing},
      {"X6 1 1 255\n", PpmSignatureMissing},
      {"P1\n1 1\n1\n", PpmSignatureMissing},
      {"P4\n8 1\n\xFF", PpmSignatureMissing},
      {"P7\n1 1\n255\n", PpmSignatureMissing},
      {"P6 0 1 255\n", PpmSignatureMissing},
      {"P6 1 0 255\n", PpmSignatureMissing},
      {"P5 1 1 0\n", PpmSignatureMissing},
      {"P5 1 1 65536\n\x00\x00", PpmSignatureMissing},
      {"P2 2 x 255\n", PpmNonnumeric},
      {"P2 -2 1 255\n", PpmNonnumeric},
      {"P2\n2 1\n255\n1 a\n", PpmNonnumeric},
      {"P3 1 1 255\n1 2 ,3\n", PpmNonnumeric},
      {"P6 2", JERR_INPUT_EOF},
      {"P6 2 1 255", JERR_INPUT_EOF},
      {"P6 2 1 255\n\x01\x02\x03", JERR_INPUT_EOF},
      {"P5 2 1 65535\n\x01\x02\x03", JERR_INPUT_EOF},
      {"P5 2 2 15\n\x01\x02", JERR_INPUT_EOF},
      {"P3 1 1 255\n1 2", JERR_INPUT_EOF},
      {"P2 1 1 255\n# no sample", JERR_INPUT_EOF},
      {"P6 65501 1 255\n", JERR_IMAGE_TOO_BIG},
      {"P5 1 99999999999999999999 255\n", JERR_IMAGE_TOO_BIG},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(read_pnm(c.bytes).error, c.code);
  }
}

// True when cutting a text file at length still leaves every sample: only the
// tail of the last number and the white space after it go.
bool cut_keeps_every_sample(const std::string& file, std::size_t length) {
  // This skips what is left of the number the cut fell into. In a file ending "3 7\n", a cut
  // before the line feed keeps the 7 and gives true; a cut before the 7 loses that sample, since
  // the last kept byte is a space, and gives false.
  std::size_t digits_end = file.find_first_not_of("0123456789", length);
  bool rest_is_space = digits_end == std::string::npos ||
                       file.find_first_not_of(" \n", digits_end) == std::string::npos;
  // Either the cut lies after the number or at least one of its digits was kept: 40 cut to 4 is
  // another value, but still a sample.
  bool inside_number = digits_end == length ||
                       (length > 0 && std::isdigit(static_cast<unsigned char>(file[length - 1])));
  return rest_is_space && inside_number;
}

// Every truncation and many byte changes of small valid files end in a clean
// error or a complete image; the sanitizer build checks that no read strays.
TEST(PpmReader, DamagedFilesFailCleanly) {
  const std::pair<std::string, bool> files[] = {
      {make_pnm('6', 3, 2, 255, pattern_samples(3, 2, 3, 255)), false},
      {make_pnm('6', 3, 2, 1023, pattern_samples(3, 2, 3, 1023)), false},
      {make_pnm('5', 3, 2, 9, pattern_samples(3, 2, 1, 9)), false},
      {make_pnm('3', 2, 2, 40000, pattern_samples(2, 2, 3, 40000)), true},
      {"P2 # c\n2 2 # c\n7\n1 2\n3 7\n", true},
  };
  for (const auto& [file, text] : files) {
    for (std::size_t length = 0; length < file.size(); ++length) {
      ReadResult r = read_pnm(file.substr(0, length));
      // A raw file must fail at every cut, as its last sample is then incomplete. A text file may
      // lose its tail harmlessly, and for those cuts no result is demanded.
      if (!text || !cut_keeps_every_sample(file, length)) {
        EXPECT_NE(r.error, 0) << "truncated at " << length;
      }
    }
    for (std::size_t at = 0; at < file.size(); ++at) {
      // No mask is zero, so the byte changes each time. 0x01 turns the digit 2 into 3, which can
      // stay valid; 0x10 turns it into a quotation mark.
      for (unsigned char flip : {0x01, 0x10, 0x80, 0xFF}) {
        std::string damaged = file;
        damaged[at] = static_cast<char>(damaged[at] ^ flip);
        ReadResult r = read_pnm(damaged);
        // A changed byte may still make a valid file, so success is allowed, but the sample count
        // has to match the size the reader itself reported.
        if (r.error == 0) {
          EXPECT_EQ(r.samples.size(), static_cast<std::size_t>(r.width) * r.height * r.components);
          for (unsigned s : r.samples) EXPECT_LE(s, 255u);
        }
      }
    }
  }
}

// Compresses each file in its own run and returns the JPEG bytes.
std::vector<std::string> compress_each(const std::vector<std::string>& images,
                                       const std::vector<std::string>& switches = {}) {
  TempDir dir;
  std::vector<std::string> outputs;
  for (std::size_t i = 0; i < images.size(); ++i) {
    std::string name = "in" + std::to_string(i);
    dir.write(name + ".pnm", images[i]);
    std::vector<std::string> args = switches;
    args.push_back(name + ".pnm");
    RunResult r = run_in(dir, kPressel, args);
    // The fatal ASSERT form needs a void function, so a failed run is noted and the loop goes on.
    EXPECT_EQ(r.status, 0) << r.err;
    outputs.push_back(dir.read(name + ".jpg"));
  }
  return outputs;
}

TEST(PpmReader, TextAndRawFormsOfTheSamePixelsGiveTheSameJpeg) {
  const int width = 19, height = 13;
  std::vector<unsigned> color = pattern_samples(width, height, 3, 255);
  std::vector<unsigned> gray = pattern_samples(width, height, 1, 255);
  std::vector<unsigned> wide;
  // 257 * 255 is 65535, so the value map computes (v * 65535 + 32767) / 65535, and the added half
  // is dropped by the division.
  for (unsigned v : color) wide.push_back(v * 257);  // scales back to v exactly
  std::vector<std::string> colour_files = compress_each(
      {make_pnm('6', width, height, 255, color), make_pnm('3', width, height, 255, color),
       make_pnm('6', width, height, 65535, wide), make_pnm('3', width, height, 65535, wide)});
  // Without this, empty outputs would all compare as equal.
  EXPECT_FALSE(colour_files[0].empty());
  for (std::size_t i = 1; i < colour_files.size(); ++i)
    EXPECT_EQ(colour_files[i], colour_files[0]) << i;

  std::vector<unsigned> small;
  for (unsigned v : gray) small.push_back(v % 16);
  std::vector<std::string> gray_files = compress_each(
      {make_pnm('5', width, height, 255, gray), make_pnm('2', width, height, 255, gray)},
      {"-quality", "90"});
  EXPECT_EQ(gray_files[1], gray_files[0]);
  std::vector<std::string> mapped = compress_each(
      {make_pnm('5', width, height, 15, small), make_pnm('2', width, height, 15, small)});
  EXPECT_EQ(mapped[1], mapped[0]);
  // Comparing the two files with each other cannot show that a gray input gives a one-component
  // JPEG.
  EXPECT_EQ(read_layout(mapped[0]).components.size(), 1u);
}

}  // namespace
}  // namespace compressor_test
