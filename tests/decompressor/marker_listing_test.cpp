// End to end: the listing of comment and APP12 text that the debug switch turns on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decompressor_test_support.h"

namespace {

using namespace decompressor_test;

// Writes the image, decodes it to a.ppm with the given switches in front, and returns what the run
// printed. Repeated calls with one folder replace a.jpg and find the a.ppm of the call before; the
// key y is on hand for the program then.
RunResult decode_in(const TempDir& dir, const std::string& jpeg, std::vector<std::string> args) {
  dir.write("a.jpg", jpeg);
  args.insert(args.end(), {"-pnm", "a.jpg"});
  return run_in(dir, kSpoolex, args, RunOptions().keys("y"));
}

// The text is passed as a string object, so it may hold zero bytes and line ends.
std::string with_comment(const std::string& text) {
  FixtureImage image;
  image.comments = {text};
  return make_jpeg(image);
}

TEST(MarkerListing, CommentWithLineEndsAndAHighByte) {
  TempDir dir;
  // Five bytes go in: the carriage return and line feed come out as one line end, and 0xFF as a
  // backslash and three octal digits. The length in the heading counts the bytes in the file, not
  // the characters listed.
  RunResult run = decode_in(dir, with_comment(std::string("Hi\r\n\xFF", 5)), {"-verbose"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contains(run.err, "Comment, length 5:\nHi\n\\377\n")) << run.err;
  EXPECT_FALSE(contains(run.err, "% ")) << "no percent display while tracing";
}

TEST(MarkerListing, ByteRules) {
  struct ByteCase {
    std::string data;
    std::string listed;
  };
  // A line feed is dropped only straight after a carriage return. So "\r\n" is one line end, while
  // "\n\r" and "\r\r" are two. The backslash is doubled to keep it apart from the octal form,
  // which tab, 0x7F and the zero byte take; '~' and the space, at the ends of the printable range,
  // stay as they are.
  const ByteCase cases[] = {
      {"a\\b", "a\\\\b"},
      {"x\ry", "x\ny"},
      {"x\ny", "x\ny"},
      {"x\r\ny", "x\ny"},
      {"x\n\ry", "x\n\ny"},
      {"x\r\ry", "x\n\ny"},
      {std::string("\t\x01\x7F\0~ ", 6), "\\011\\001\\177\\000~ "},
      {"", ""},
  };
  TempDir dir;
  for (const ByteCase& c : cases) {
    RunResult run = decode_in(dir, with_comment(c.data), {"-d"});
    // A line end closes the listing even without data, so the empty comment reads "Comment, length
    // 0:" and then a blank line.
    std::string expected =
        "Comment, length " + std::to_string(c.data.size()) + ":\n" + c.listed + "\n";
    EXPECT_TRUE(contains(run.err, expected)) << c.listed << "\n" << run.err;
  }
}

TEST(MarkerListing, App12AndOnlyWhenTracing) {
  FixtureImage image;
  image.comments = {"note"};
  // Both markers carry readable text, so an APP13 listing would show up in the stream.
  image.markers = {{JPEG_APP0 + 12, "Ducky"}, {JPEG_APP0 + 13, "other"}};
  const std::string jpeg = make_jpeg(image);
  TempDir dir;
  RunResult traced = decode_in(dir, jpeg, {"-dbg"});
  EXPECT_TRUE(contains(traced.err, "Comment, length 4:\nnote\n")) << traced.err;
  EXPECT_TRUE(contains(traced.err, "APP12, length 5:\nDucky\n")) << traced.err;
  EXPECT_FALSE(contains(traced.err, "other\n")) << "APP13 is not listed";

  // The same image without the switch; the word looked for stands in the heading of comments and
  // APP12 markers alike.
  RunResult quiet = decode_in(dir, jpeg, {});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_FALSE(contains(quiet.err, "length")) << quiet.err;
  // The marker data is consumed either way, so the image decodes as it should.
  EXPECT_EQ(read_pnm(dir.read("a.ppm")).samples, library_decode(jpeg).samples);
}

TEST(MarkerListing, LengthFieldBelowTwoListsNoData) {
  std::string jpeg = make_jpeg(FixtureImage{});
  // A length field counts its own two bytes, so a value of 1 leaves -1 bytes of data.
  jpeg.insert(2, std::string("\xFF\xFE\x00\x01", 4));  // a comment length of 1, after SOI
  TempDir dir;
  RunResult run = decode_in(dir, jpeg, {"-v"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The heading shows the negative length as computed, and the listing must not take it as a count
  // of bytes to read.
  EXPECT_TRUE(contains(run.err, "Comment, length -1:\n\n")) << run.err;
  // Nothing was consumed after the length field, so the next marker is found where it stands and
  // the pixels match the library's own decoding of the same bytes.
  EXPECT_EQ(read_pnm(dir.read("a.ppm")).samples, library_decode(jpeg).samples);
}

}  // namespace
