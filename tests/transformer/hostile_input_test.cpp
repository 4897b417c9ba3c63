// Hostile inputs through all three transformer builds: a file cut short in every
// section, impossible frame sizes, damaged markers, missing tables, a folder and a
// name that is gone. Each ends with its message and status; the output is whole
// when the library only warns and absent when it stops, and the input keeps its
// bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "tests/support/hostile_cases.h"
#include "tests/transformer/transformer_test_support.h"

using namespace transformer_test;

namespace {

using hostile::expect_messages_in_order;
using Layout = hostile::JpegLayout;

// Runs each damaged input through three programs in a temporary folder and checks exit status,
// error text, the files left behind and the input's bytes. A case makes its file from one shared
// fixture by cutting or patching it, and expect_outcome turns the case's Outcome into the expected
// status and folder contents. The last two tests leave the table aside and cover inputs that
// cannot be opened, where no output may appear for the input that failed.
struct Build {
  const char* name;
  std::string program;
  std::vector<std::string> args;  // the input is in.jpg
  std::string output;
};

// The first two programs derive the output name from the input, in.jpg giving in_opt.jpg, while
// orvane has to be told it. The order matters, because a later test picks entries 1 and 2 by
// index.
const Build kBuilds[] = {
    {"orvex", PROGRAM_ORVEX, {"in.jpg"}, "in_opt.jpg"},
    {"orvelt", PROGRAM_ORVELT, {"in.jpg"}, "in_opt.jpg"},
    {"orvane", PROGRAM_ORVANE, {"in.jpg", "out.jpg"}, "out.jpg"},
};

// The image is built on the first call and shared from then on, so cases must return changed
// copies. Its comment and APP1 marker exist for the cases that look for 0xFE and 0xE1. The APP1
// data has an explicit length of 10 because it contains NULs.
const Layout& fixture() {
  static const Layout layout = [] {
    FixtureImage image;
    image.width = 33;
    image.height = 17;
    image.comments = {"a comment the default copy mode keeps"};
    image.markers = {{JPEG_APP0 + 1, std::string("Exif\0\0MM\0*", 10)}};
    return Layout{make_jpeg(image)};
  }();
  return layout;
}

enum class Outcome {
  Stops,     // status 1, no output
  Warns,     // status 2, a whole output
  Succeeds,  // status 0, a whole output
};

struct HostileCase {
  const char* name;
  std::function<std::string(const Layout&)> make;
  // A message may be given in pieces to leave out a part that is not pinned down, as with the
  // number of extraneous bytes between "Corrupt JPEG data: " and the rest.
  std::vector<std::string> messages;  // each on the error stream, in this order
  Outcome outcome;
};

// When the data runs out, the library warns and supplies an end marker, FF D9, and parsing goes on
// with those two bytes. Inside the headers a second message, an error, therefore follows this one.
const std::string kEarlyEnd = "Premature end of JPEG file\n";
const std::string kNoImage = "JPEG datastream contains no image\n";

// Many second messages come from the supplied FF D9. One byte of the file followed by it reads as
// 0xff 0xff. A cut 6 bytes into the scan header makes FF the first component's table byte and D9,
// which is 217, the next component ID. In the frame header, a cut at 8 makes D9 the component
// count, which does not fit the marker's length. Sizes are patched height first, so "\0\x11\0\0"
// keeps the height of 17 and sets the width to 0.
const std::vector<HostileCase>& hostile_cases() {
  static const std::vector<HostileCase> cases = {
      {"EmptyFile", [](const Layout&) { return std::string(); }, {"Empty input file\n"},
       Outcome::Stops},
      {"HalfAStartMarker", [](const Layout& f) { return f.cut_at(1); },
       {kEarlyEnd, "Not a JPEG file: starts with 0xff 0xff\n"}, Outcome::Stops},
      {"StartMarkerOnly", [](const Layout& f) { return f.cut_at(2); }, {kEarlyEnd, kNoImage},
       Outcome::Stops},
      {"CutInTheJfifMarker", [](const Layout& f) { return f.cut_at(f.offset_of(0xE0) + 9); },
       {kEarlyEnd, kNoImage}, Outcome::Stops},
      {"CutInAComment", [](const Layout& f) { return f.cut_at(f.offset_of(0xFE) + 12); },
       {kEarlyEnd, kNoImage}, Outcome::Stops},
      {"CutInAnApplicationMarker",
       [](const Layout& f) { return f.cut_at(f.offset_of(0xE1) + 7); }, {kEarlyEnd, kNoImage},
       Outcome::Stops},
      {"CutInAQuantizationTable",
       [](const Layout& f) { return f.cut_at(f.offset_of(0xDB) + 30); }, {kEarlyEnd, kNoImage},
       Outcome::Stops},
      {"CutInTheFrameHeader", [](const Layout& f) { return f.cut_at(f.offset_of(0xC0) + 8); },
       {kEarlyEnd, "Bogus marker length\n"}, Outcome::Stops},
      {"CutInAHuffmanTable", [](const Layout& f) { return f.cut_at(f.offset_of(0xC4) + 12); },
       {kEarlyEnd, "Bogus Huffman table definition\n"}, Outcome::Stops},
      {"CutBeforeTheScan", [](const Layout& f) { return f.cut_at(f.offset_of(0xDA)); },
       {kEarlyEnd, "Invalid JPEG file structure: missing SOS marker\n"}, Outcome::Stops},
      {"CutInTheScanHeader", [](const Layout& f) { return f.cut_at(f.offset_of(0xDA) + 6); },
       {kEarlyEnd, "Invalid component ID 217 in SOS\n"}, Outcome::Stops},
      {"CutInTheMiddleOfTheScan",
       [](const Layout& f) { return f.cut_at((f.scan_start() + f.scan_end()) / 2); },
       {kEarlyEnd}, Outcome::Warns},
      {"NoEndMarker", [](const Layout& f) { return f.cut_at(f.scan_end()); }, {kEarlyEnd},
       Outcome::Warns},
      {"ZeroHeight", [](const Layout& f) { return f.frame_size(std::string("\0\0", 2)); },
       {"Empty JPEG image (DNL not supported)\n"}, Outcome::Stops},
      {"ZeroWidth",
       [](const Layout& f) { return f.frame_size(std::string("\0\x11\0\0", 4)); },
       {"Empty JPEG image (DNL not supported)\n"}, Outcome::Stops},
      {"SidesBeyondTheLibrarysLimit",
       [](const Layout& f) { return f.frame_size("\xFF\xFF\xFF\xFF"); },
       {"Maximum supported image dimension is 65500 pixels\n"}, Outcome::Stops},
      {"ZeroComponents",
       [](const Layout& f) { return f.patched(f.offset_of(0xC0) + 9, std::string(1, '\0')); },
       {"Empty JPEG image (DNL not supported)\n"}, Outcome::Stops},
      {"NotAJpegFile", [](const Layout& f) { return "GIF89a" + f.bytes; },
       {"Not a JPEG file: starts with 0x47 0x49\n"}, Outcome::Stops},
      {"UnsupportedFrameType",
       [](const Layout& f) { return f.patched(f.offset_of(0xC0) + 1, "\xC8"); },
       {"Unsupported JPEG process: SOF type 0xc8\n"}, Outcome::Stops},
      {"CommentMarkerCodeDamaged",
       [](const Layout& f) { return f.patched(f.offset_of(0xFE) + 1, "\x01"); },
       {"Corrupt JPEG data: ", " extraneous bytes before marker 0xe1\n"}, Outcome::Warns},
      {"QuantizationTableLengthTooShort",
       [](const Layout& f) { return f.patched(f.offset_of(0xDB) + 2, std::string("\0\x01", 2)); },
       {"Bogus marker length\n"}, Outcome::Stops},
      {"QuantizationTableSlotBeyondFour",
       [](const Layout& f) { return f.patched(f.offset_of(0xDB) + 4, "\x05"); },
       {"Bogus DQT index 5\n"}, Outcome::Stops},
      {"HuffmanCountsBeyondTheTable",
       [](const Layout& f) { return f.patched(f.offset_of(0xC4) + 5, "\xFF\xFF"); },
       {"Bogus Huffman table definition\n"}, Outcome::Stops},
      {"ScanNamesAComponentTheFrameLacks",
       [](const Layout& f) { return f.patched(f.offset_of(0xDA) + 5, "\x09"); },
       {"Invalid component ID 9 in SOS\n"}, Outcome::Stops},
      {"NoQuantizationTables", [](const Layout& f) { return without_segments(f.bytes, 0xDB); },
       {"Quantization table 0x00 was not defined\n"}, Outcome::Stops},
      // The library falls back on the standard Huffman tables.
      {"NoHuffmanTables", [](const Layout& f) { return without_segments(f.bytes, 0xC4); }, {},
       Outcome::Succeeds},
  };
  return cases;
}

void expect_outcome(const HostileCase& c, const Build& build, const TempDir& dir,
                    const RunResult& r) {
  int status = c.outcome == Outcome::Stops ? 1 : c.outcome == Outcome::Warns ? 2 : 0;
  EXPECT_EQ(r.status, status) << r.err;
  EXPECT_EQ(r.out, "");
  // The messages are looked for in order and not compared as the whole error stream, so a case
  // need not list all that is printed.
  expect_messages_in_order(r.err, c.messages);
  if (c.outcome == Outcome::Stops) {
    // The exact listing shows that a stopped run leaves neither an output nor a temporary file
    // beside the input.
    EXPECT_EQ(dir.list(), std::vector<std::string>{"in.jpg"});
  } else {
    // A failed ASSERT returns from this function at once, so an output that does not exist is
    // never read below.
    ASSERT_EQ(dir.list(), hostile::sorted({"in.jpg", build.output}));
    engine_test::CoefficientImage written = engine_test::decode(dir.read(build.output));
    // Size alone is compared. A cut scan loses coefficients, so the content cannot match the
    // fixture, but the frame must still be 33x17.
    EXPECT_EQ(written.width, 33);
    EXPECT_EQ(written.height, 17);
  }
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HostileCase. Without it, a failing parameter would be printed as raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, EndsWithItsMessageAndStatusAndLeavesTheInput) {
  const HostileCase& c = GetParam();
  // The input is made once per case, so all three programs get identical bytes and the final
  // comparison has a copy that no program could touch.
  const std::string input = c.make(fixture());
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    // A new folder for each program keeps the output of one from being taken for the output of the
    // next, as two of them write the same name.
    TempDir dir;
    dir.write("in.jpg", input);
    RunResult r = run_in(dir, build.program, build.args, RunOptions().without_progress());
    expect_outcome(c, build, dir, r);
    EXPECT_EQ(dir.read("in.jpg"), input);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, ::testing::ValuesIn(hostile_cases()),
                         hostile::CaseName());

// A folder reads as an empty file on POSIX; the builds refuse it as they refuse
// any input they cannot open, before an output exists.
TEST(HostileSurroundings, AFolderAsInputIsRefusedBeforeAnyOutput) {
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.name);
    TempDir dir;
    // This must be an ASSERT: without the folder, in.jpg would simply be missing, which gives the
    // same message, and the test would pass without trying a folder.
    ASSERT_EQ(::mkdir(dir.file("in.jpg").c_str(), 0755), 0);
    RunResult r = run_in(dir, build.program, build.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(build.program + ": can't open in.jpg\n"), std::string::npos) << r.err;
    EXPECT_EQ(dir.list(), std::vector<std::string>{"in.jpg"});
  }
}

// A name that matched when the command line was made but is gone when its turn
// comes: orvex has written the inputs before it and stops there.
TEST(HostileSurroundings, AnInputThatIsGoneEndsTheRunWhereItStands) {
  TempDir dir;
  std::string jpeg = fixture().bytes;
  dir.write("a.jpg", jpeg);
  dir.write("c.jpg", jpeg);
  // The missing name stands in the middle, so one run shows both what happened before the failure
  // and that nothing happened after it.
  RunResult r = run_in(dir, PROGRAM_ORVEX, {"a.jpg", "b.jpg", "c.jpg"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(std::string(PROGRAM_ORVEX) + ": can't open b.jpg\n   Path or File Not Found\n" +
                       kPause),
            std::string::npos)
      << r.err;
  // a_opt.jpg shows that the first input was finished, and the absence of c_opt.jpg shows that the
  // run did not skip b.jpg and carry on.
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.jpg", "a_opt.jpg", "c.jpg"}));
  EXPECT_EQ(dir.read("a.jpg"), jpeg);
  EXPECT_EQ(dir.read("c.jpg"), jpeg);
  // These two are given a single input, so there is no earlier work to keep and the folder must
  // stay empty.
  for (const Build& build : {kBuilds[1], kBuilds[2]}) {
    SCOPED_TRACE(build.name);
    TempDir empty;
    RunResult gone = run_in(empty, build.program, build.args);
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find(build.program + ": can't open in.jpg\n"), std::string::npos);
    EXPECT_TRUE(empty.list().empty());
  }
}

}  // namespace
