// Hostile JPEG files through every program that reads them: a file cut short in
// every section, impossible frame sizes, damaged markers, missing tables. Each row
// is one file and what each program does with it: the messages, the status and the
// files left. An output is whole when the library only warns and absent when it
// stops (also when it stops after the output was begun), a fatal error ends a batch
// before the next input, and no input changes.
#include <regex>

#include "tests/decompressor/decompressor_test_support.h"
#include "tests/safety/safety_support.h"
#include "tests/support/in_process.h"

namespace safety {
namespace {

using hostile::expect_messages_in_order;
using Layout = hostile::JpegLayout;

constexpr int kWidth = 33;
constexpr int kHeight = 17;

// Two comments, each before an application block a program reads: the Exif block
// the transformers copy and the APP12 block spoolex lists.
const Layout& fixture() {
  static const Layout layout = [] {
    FixtureImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.after_header = [](j_compress_ptr cinfo) {
      const std::string comment = "a comment the default copy mode keeps";
      const std::string exif("Exif\0\0MM\0*", 10);
      jpeg_write_marker(cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                        static_cast<unsigned>(comment.size()));
      jpeg_write_marker(cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                        static_cast<unsigned>(exif.size()));
    };
    image.comments = {"a comment the listing reads"};
    image.markers = {{JPEG_APP0 + 12, std::string("Ducky\0\x01", 7)}};
    return Layout{make_jpeg(image)};
  }();
  return layout;
}

// How a program's run on the file ends.
struct Ending {
  int status;
  bool writes;     // every output whole; otherwise only the inputs are left
  bool announced;  // the output was announced and begun before the error
};

constexpr Ending kStops{1, false, false};
constexpr Ending kStopsAfterAnnouncing{1, false, true};
constexpr Ending kWarns{2, true, false};
constexpr Ending kSucceeds{0, true, false};  // and nothing from the library is shown

struct Outcome {
  Ending ending;
  std::vector<std::string> messages;     // each on the error stream, in this order
  int width = kWidth, height = kHeight;  // of the hostile file's output
};

Outcome stops(std::vector<std::string> messages) { return {kStops, std::move(messages)}; }
Outcome stops_after_announcing(std::vector<std::string> messages) {
  return {kStopsAfterAnnouncing, std::move(messages)};
}
Outcome warns(std::vector<std::string> messages, int height = kHeight) {
  return {kWarns, std::move(messages), kWidth, height};
}
Outcome succeeds() { return {kSucceeds, {}}; }

// A column per program.
struct Outcomes {
  Outcome orvex, orvelt, orvane, spoolex;
};

Outcomes every(const Outcome& o) { return {o, o, o, o}; }
Outcomes builds_and_spoolex(const Outcome& builds, const Outcome& spoolex) {
  return {builds, builds, builds, spoolex};
}

struct HostileJpeg {
  const char* name;
  std::function<std::string(const Layout&)> make;
  Outcomes outcomes;
};

void PrintTo(const HostileJpeg& c, std::ostream* os) { *os << c.name; }

const std::string kEarlyEnd = "Premature end of JPEG file\n";
const std::string kNoImage = "JPEG datastream contains no image\n";
const std::string kEmptyImage = "Empty JPEG image (DNL not supported)\n";

const std::vector<HostileJpeg>& hostile_jpegs() {
  static const std::vector<HostileJpeg> cases = {
      {"EmptyFile", [](const Layout&) { return std::string(); },
       every(stops({"Empty input file\n"}))},
      {"HalfAStartMarker", [](const Layout& f) { return f.cut_at(1); },
       every(stops({kEarlyEnd, "Not a JPEG file: starts with 0xff 0xff\n"}))},
      {"StartMarkerOnly", [](const Layout& f) { return f.cut_at(2); },
       every(stops({kEarlyEnd, kNoImage}))},
      {"CutInTheJfifMarker", [](const Layout& f) { return f.cut_at(f.offset_of(0xE0) + 9); },
       every(stops({kEarlyEnd, kNoImage}))},
      {"CutInTheCommentLength", [](const Layout& f) { return f.cut_at(f.offset_of(0xFE) + 3); },
       every(stops({kEarlyEnd, kNoImage}))},
      {"CutInTheComment", [](const Layout& f) { return f.cut_at(f.offset_of(0xFE) + 12); },
       every(stops({kEarlyEnd, kNoImage}))},
      {"CutInTheExifBlock", [](const Layout& f) { return f.cut_at(f.offset_of(0xE1) + 7); },
       every(stops({kEarlyEnd, kNoImage}))},
      {"CutInTheApp12Block", [](const Layout& f) { return f.cut_at(f.offset_of(0xEC) + 7); },
       every(stops({kEarlyEnd, kNoImage}))},
      {"CutInAQuantizationTable", [](const Layout& f) { return f.cut_at(f.offset_of(0xDB) + 30); },
       every(stops({kEarlyEnd, kNoImage}))},
      {"CutInTheFrameHeader", [](const Layout& f) { return f.cut_at(f.offset_of(0xC0) + 8); },
       every(stops({kEarlyEnd, "Bogus marker length\n"}))},
      {"CutInAHuffmanTable", [](const Layout& f) { return f.cut_at(f.offset_of(0xC4) + 12); },
       every(stops({kEarlyEnd, "Bogus Huffman table definition\n"}))},
      {"CutBeforeTheScan", [](const Layout& f) { return f.cut_at(f.offset_of(0xDA)); },
       every(stops({kEarlyEnd, "Invalid JPEG file structure: missing SOS marker\n"}))},
      {"CutInTheScanHeader", [](const Layout& f) { return f.cut_at(f.offset_of(0xDA) + 6); },
       every(stops({kEarlyEnd, "Invalid component ID 217 in SOS\n"}))},
      {"CutRightAfterTheScanHeader", [](const Layout& f) { return f.cut_at(f.scan_start()); },
       every(warns({kEarlyEnd}))},
      {"CutInTheMiddleOfTheScan",
       [](const Layout& f) { return f.cut_at((f.scan_start() + f.scan_end()) / 2); },
       every(warns({kEarlyEnd}))},
      {"NoEndMarker", [](const Layout& f) { return f.cut_at(f.scan_end()); },
       every(warns({kEarlyEnd}))},
      {"ZeroHeight", [](const Layout& f) { return f.frame_size(std::string("\0\0\0\x21", 4)); },
       every(stops({kEmptyImage}))},
      {"ZeroWidth", [](const Layout& f) { return f.frame_size(std::string("\0\x11\0\0", 4)); },
       every(stops({kEmptyImage}))},
      {"ZeroComponents",
       [](const Layout& f) { return f.patched(f.offset_of(0xC0) + 9, std::string(1, '\0')); },
       every(stops({kEmptyImage}))},
      {"SidesBeyondTheLibrarysLimit",
       [](const Layout& f) { return f.frame_size("\xFF\xFF\xFF\xFF"); },
       every(stops({"Maximum supported image dimension is 65500 pixels\n"}))},
      // Far more pixels than the file could code, at a bit a block: refused at once.
      {"FrameFarLargerThanItsData",
       [](const Layout& f) { return f.frame_size(std::string("\x03\x00\x04\x00", 4)); },
       every(stops({"1024x768 image needs at least 2304 bytes, the file has ",
                    ": damaged or not a whole JPEG file\n"}))},
      // Twice the rows the data holds, as a file cut in half: the library fills in the rest.
      {"FrameTwiceItsData",
       [](const Layout& f) { return f.frame_size(std::string("\x00\x22\x00\x21", 4)); },
       every(warns({"Corrupt JPEG data: premature end of data segment\n"}, 2 * kHeight))},
      {"NotAJpegFile", [](const Layout& f) { return "GIF89a" + f.bytes; },
       every(stops({"Not a JPEG file: starts with 0x47 0x49\n"}))},
      {"UnsupportedFrameType",
       [](const Layout& f) { return f.patched(f.offset_of(0xC0) + 1, "\xC8"); },
       every(stops({"Unsupported JPEG process: SOF type 0xc8\n"}))},
      {"CommentMarkerCodeDamaged",
       [](const Layout& f) { return f.patched(f.offset_of(0xFE) + 1, "\x01"); },
       every(warns({"Corrupt JPEG data: ", " extraneous bytes before marker 0xe1\n"}))},
      {"SecondCommentMarkerCodeDamaged",
       [](const Layout& f) { return f.patched(f.offset_of(0xFE, 1) + 1, "\x01"); },
       every(warns({"Corrupt JPEG data: ", " extraneous bytes before marker 0xec\n"}))},
      // Nothing of it is read as data: the library resynchronises on the next marker.
      {"SecondCommentLengthBelowTwo",
       [](const Layout& f) {
         return f.patched(f.offset_of(0xFE, 1) + 2, std::string("\0\x01", 2));
       },
       every(warns({"Corrupt JPEG data: ", " extraneous bytes before marker 0xec\n"}))},
      // Read on past the end of the file, into the library's stand-in end.
      {"CommentLongerThanTheFile",
       [](const Layout& f) { return f.patched(f.offset_of(0xFE) + 2, "\xFF\xF0"); },
       every(stops({kEarlyEnd, kNoImage}))},
      {"App12LongerThanTheFile",
       [](const Layout& f) { return f.patched(f.offset_of(0xEC) + 2, "\xFF\xF0"); },
       every(stops({kEarlyEnd, kNoImage}))},
      {"QuantizationTableLengthTooShort",
       [](const Layout& f) { return f.patched(f.offset_of(0xDB) + 2, std::string("\0\x01", 2)); },
       every(stops({"Bogus marker length\n"}))},
      {"QuantizationTableSlotBeyondFour",
       [](const Layout& f) { return f.patched(f.offset_of(0xDB) + 4, "\x05"); },
       every(stops({"Bogus DQT index 5\n"}))},
      {"HuffmanCountsBeyondTheTable",
       [](const Layout& f) { return f.patched(f.offset_of(0xC4) + 5, "\xFF\xFF"); },
       every(stops({"Bogus Huffman table definition\n"}))},
      {"ScanNamesAComponentTheFrameLacks",
       [](const Layout& f) { return f.patched(f.offset_of(0xDA) + 5, "\x09"); },
       every(stops({"Invalid component ID 9 in SOS\n"}))},
      {"NoFrameHeader", [](const Layout& f) { return without_segments(f.bytes, 0xC0); },
       every(stops({"Invalid JPEG file structure: SOS before SOF\n"}))},
      // spoolex finds it when decoding starts, after the output was created.
      {"NoQuantizationTables", [](const Layout& f) { return without_segments(f.bytes, 0xDB); },
       builds_and_spoolex(stops({"Quantization table 0x00 was not defined\n"}),
                          stops_after_announcing({"Quantization table 0x00 was not defined\n"}))},
      // The library falls back on the standard Huffman tables.
      {"NoHuffmanTables", [](const Layout& f) { return without_segments(f.bytes, 0xC4); },
       every(succeeds())},
  };
  return cases;
}

struct Size {
  int width = 0, height = 0;
};

// The size of a JPEG file the library reads to its end; none when it cannot.
Size whole_jpeg(const std::string& bytes) {
  EscapingDecompress job;
  jpeg_decompress_struct& cinfo = job.cinfo;
  if (setjmp(job.jerr.escape) != 0) return {};
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  jpeg_read_coefficients(&cinfo);
  jpeg_finish_decompress(&cinfo);
  return {static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height)};
}

Size whole_pnm(const std::string& bytes) {
  DecodedImage image = decompressor_test::read_pnm(bytes);
  return {image.width, image.height};
}

// A program as it reads the hostile file in.jpg, followed by the whole next.jpg
// where it takes more than one input.
struct Reader {
  const char* name;
  std::string path;
  std::vector<std::string> args;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;  // of a run that reads in.jpg to its end, in.jpg's first
  std::string announcement;          // the line that begins in.jpg's
  Size (*size_of)(const std::string& output);
  Outcome Outcomes::*outcome;
};

const std::vector<Reader>& readers() {
  static const std::vector<Reader> all = {
      {"orvex",
       kOrvex,
       {"in.jpg"},
       {"in.jpg"},
       {"in_opt.jpg"},
       "\rTransforming in.jpg  => in_opt.jpg\n",
       whole_jpeg,
       &Outcomes::orvex},
      {"orvelt",
       kOrvelt,
       {"in.jpg"},
       {"in.jpg"},
       {"in_opt.jpg"},
       "\rTransforming in.jpg  => in_opt.jpg\n",
       whole_jpeg,
       &Outcomes::orvelt},
      {"orvane",
       kOrvane,
       {"in.jpg", "out.jpg"},
       {"in.jpg"},
       {"out.jpg"},
       "",
       whole_jpeg,
       &Outcomes::orvane},
      {"spoolex",
       kSpoolex,
       {"-pnm", "in.jpg", "next.jpg"},
       {"in.jpg", "next.jpg"},
       {"in.ppm", "next.ppm"},
       "\rDecompressing in.jpg  => in.ppm\n",
       whole_pnm,
       &Outcomes::spoolex},
  };
  return all;
}

// What the programs show of a file besides the library's messages: the announcement,
// the sizes, and the wipe of the percent display.
const std::regex kOwnLines("\r((Transforming|Decompressing) [^\n]*\n| +[0-9]+k -> [0-9]+k\n| +\r)");

std::vector<std::string> names_left(const Reader& reader, const Ending& ending) {
  std::vector<std::string> names = reader.inputs;
  if (ending.writes) names.insert(names.end(), reader.outputs.begin(), reader.outputs.end());
  return hostile::sorted(names);
}

void expect_outcome(const Reader& reader, const Outcome& o, const TempDir& dir,
                    const RunResult& r) {
  EXPECT_EQ(r.status, o.ending.status) << r.err;
  EXPECT_EQ(r.out, "");
  expect_messages_in_order(r.err, o.messages);
  if (o.ending.announced) {
    EXPECT_TRUE(contains(r.err, reader.announcement)) << r.err;
  }
  ASSERT_EQ(dir.list(), names_left(reader, o.ending));
  if (!o.ending.writes) return;
  Size written = reader.size_of(dir.read(reader.outputs.front()));
  EXPECT_EQ(written.width, o.width);
  EXPECT_EQ(written.height, o.height);
  if (o.ending.status == 0) {
    EXPECT_EQ(std::regex_replace(r.err, kOwnLines, ""), "") << r.err;
  }
}

class HostileJpegs : public ::testing::TestWithParam<HostileJpeg> {};

TEST_P(HostileJpegs, EndEachProgramWithItsMessagesStatusAndFiles) {
  const HostileJpeg& c = GetParam();
  const std::string input = c.make(fixture());
  for (const Reader& reader : readers()) {
    SCOPED_TRACE(reader.name);
    TempDir dir;
    for (const std::string& name : reader.inputs) dir.write(name, fixture().bytes);
    dir.write("in.jpg", input);
    RunResult r = run_in(dir, reader.path, reader.args, RunOptions().without_progress());
    expect_outcome(reader, c.outcomes.*reader.outcome, dir, r);
    EXPECT_EQ(dir.read("in.jpg"), input);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileJpegs, ::testing::ValuesIn(hostile_jpegs()),
                         hostile::CaseName());

}  // namespace
}  // namespace safety
