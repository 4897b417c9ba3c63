// What orvex's coding switches put into the output, the memory limit and the
// debug switches.
#include <gtest/gtest.h>

#include <regex>

#include "tests/transformer/transformer_test_support.h"

using namespace transformer_test;

namespace {

// Looks inside the files that orvex writes: the markers, the number of scans, the restart
// intervals and the coefficients, which must survive every coding choice tested for them. Most
// tests call run(), which transforms in.jpg into out.jpg and leaves the bytes in output_ for the
// checks that follow. Each call replaces output_, so a result needed for a later comparison has to
// be copied first. The debug test calls run_in itself, as it needs other inputs and output names.
const std::string kProgram = PROGRAM_ORVEX;
// Marker codes of the JPEG standard: baseline, extended sequential and progressive frames, then
// restart interval, start of scan and Huffman tables.
constexpr int kSof0 = 0xC0, kSof1 = 0xC1, kSof2 = 0xC2, kDri = 0xDD, kSos = 0xDA, kDht = 0xC4;

class OrvexEncoding : public ::testing::Test {
 protected:
  void SetUp() override {
    FixtureImage image;
    image.width = 64;  // four 16-pixel MCUs per row
    // Three MCU rows, which makes 12 MCUs in all. The restart table is worked out from these
    // numbers.
    image.height = 48;
    source_ = make_jpeg(image);
    dir_.write("in.jpg", source_);
  }
  // The target and the input go last because a switch affects only the inputs after it. The old
  // output is removed first, so no overwrite prompt appears and a failed run cannot pass with an
  // earlier result; output_ is empty if no file was written.
  RunResult run(std::vector<std::string> switches, std::vector<std::string> env = {}) {
    switches.insert(switches.end(), {"-outfile", "out.jpg", "in.jpg"});
    std::remove(dir_.file("out.jpg").c_str());
    RunResult r = run_in(dir_, kProgram, switches, RunOptions().with_env(std::move(env)));
    output_ = dir_.exists("out.jpg") ? dir_.read("out.jpg") : "";
    return r;
  }
  // Reads the two bytes of the first DRI segment, high byte first: 0x00 0x04 gives 4. The casts
  // matter where char is signed, since a byte from 0x80 up would otherwise turn negative. No DRI
  // segment means no restarts, hence 0.
  int restart_interval() const {
    for (const Segment& s : walk_markers(output_).segments) {
      if (s.code == kDri)
        return (static_cast<unsigned char>(s.data[0]) << 8) | static_cast<unsigned char>(s.data[1]);
    }
    return 0;
  }
  TempDir dir_;
  std::string source_, output_;
};

TEST_F(OrvexEncoding, RestartIntervalsInRowsOrBlocks) {
  struct RestartCase {
    std::vector<std::string> switches;
    int interval;     // MCUs, as the DRI marker holds it
    int markers;      // RSTn in the scan
  };
  // Rows are multiplied by the four MCUs in each, while b or B gives the MCUs directly. No marker
  // follows the last group, so 12 MCUs in groups of 5 make three groups and two markers.
  const RestartCase cases[] = {
      {{}, 0, 0},
      {{"-restart", "1"}, 4, 2},      // one row of four MCUs, three rows
      {{"-restart", "2"}, 8, 1},
      {{"-restart", "3b"}, 3, 3},     // 12 MCUs
      {{"-r", "5B"}, 5, 2},
      {{"-restart", "0"}, 0, 0},
  };
  for (const RestartCase& c : cases) {
    RunResult r = run(c.switches);
    std::string what = ::testing::PrintToString(c.switches);
    ASSERT_EQ(r.status, 0) << what << r.err;
    EXPECT_EQ(restart_interval(), c.interval) << what;
    EXPECT_EQ(walk_markers(output_).restart_markers, c.markers) << what;
    EXPECT_TRUE(same_coefficients(engine_test::decode(output_), engine_test::decode(source_)));
  }
}

TEST_F(OrvexEncoding, ProgressiveAndScanScripts) {
  ASSERT_EQ(run({}).status, 0);
  // Either sequential frame type is accepted, as long as there is exactly one.
  EXPECT_EQ(count_segments(output_, kSof0) + count_segments(output_, kSof1), 1);
  EXPECT_EQ(count_segments(output_, kSos), 1);

  ASSERT_EQ(run({"-progressive"}).status, 0);
  EXPECT_EQ(count_segments(output_, kSof2), 1);
  EXPECT_GT(count_segments(output_, kSos), 1);
  EXPECT_TRUE(same_coefficients(engine_test::decode(output_), engine_test::decode(source_)));

  // One sequential scan per component.
  dir_.write("seq.txt", "0;\n1;\n2;\n");
  ASSERT_EQ(run({"-scans", "seq.txt"}).status, 0);
  EXPECT_EQ(count_segments(output_, kSof2), 0);
  EXPECT_EQ(count_segments(output_, kSos), 3);
  EXPECT_TRUE(same_coefficients(engine_test::decode(output_), engine_test::decode(source_)));

  // A script replaces the scans of -progressive.
  dir_.write("prog.txt", "0 1 2: 0 0 0 0;\n0: 1 63 0 0;\n1: 1 63 0 0;\n2: 1 63 0 0;\n");
  // One DC scan for all three components and one AC scan for each make the four scans expected
  // below.
  ASSERT_EQ(run({"-progressive", "-scans", "prog.txt"}).status, 0);
  EXPECT_EQ(count_segments(output_, kSof2), 1);
  EXPECT_EQ(count_segments(output_, kSos), 4);
  EXPECT_TRUE(same_coefficients(engine_test::decode(output_), engine_test::decode(source_)));

  // The library checks a script when it starts writing.
  dir_.write("bad.txt", "0: 1 63 0 0;\n");
  // The script sends AC coefficients of component 0 without a DC scan before them, which libjpeg
  // rejects in a progressive script.
  RunResult r = run({"-scans", "bad.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Invalid progressive parameters"), std::string::npos) << r.err;
}

TEST_F(OrvexEncoding, HuffmanTablesAreOptimizedUnlessAsked) {
  ASSERT_EQ(run({}).status, 0);
  std::size_t optimized = output_.size();
  ASSERT_EQ(run({"-nooptimize"}).status, 0);
  std::size_t standard = output_.size();
  EXPECT_LT(optimized, standard);
  // The later switch wins, so the size must return to that of the default run.
  ASSERT_EQ(run({"-nooptimize", "-optimize"}).status, 0);
  EXPECT_EQ(output_.size(), optimized);
  EXPECT_GE(count_segments(output_, kDht), 1);
}

// Within a limit far below what the arrays need, they go to temporary files and
// the output is the same.
TEST_F(OrvexEncoding, AMemoryLimitBelowTheImageStillGivesTheSameFile) {
  FixtureImage image;
  image.width = 320;
  image.height = 240;
  source_ = make_jpeg(image);
  dir_.write("in.jpg", source_);
  ASSERT_EQ(run({"-rot", "90"}).status, 0);
  // A copy is needed, because the runs below replace output_.
  std::string unlimited = output_;
  for (const std::vector<std::string>& limit :
       {std::vector<std::string>{"-maxmemory", "1"}, std::vector<std::string>{"-MAX", "2"}}) {
    std::vector<std::string> switches = limit;
    switches.insert(switches.end(), {"-rot", "90"});
    RunResult r = run(switches);
    EXPECT_EQ(r.status, 0) << limit[1] << r.err;
    EXPECT_EQ(output_, unlimited) << limit[1];
  }
  // JPEGMEM is libjpeg's own environment variable for the same limit, so this run reaches it
  // without the switch.
  RunResult r = run({"-rot", "90"}, {"JPEGMEM=1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(output_, unlimited);
}

// With no temporary folder, only a limit the arrays fit in lets the file through:
// -maxmemory counts thousands of bytes, and millions with an "m" of either case.
TEST_F(OrvexEncoding, MemoryLimitCountsThousandsOrMillions) {
  FixtureImage image;
  image.width = 320;
  image.height = 240;
  dir_.write("in.jpg", make_jpeg(image));
  // Turns the need for a temporary file into a visible failure, so the status tells whether the
  // arrays fitted into memory.
  const std::vector<std::string> no_folder = {"TMPDIR=/nonexistent"};
  RunResult small = run({"-max", "1", "-rot", "90"}, no_folder);
  EXPECT_EQ(small.status, 1) << small.err;
  EXPECT_NE(small.err.find("Failed to create temporary file"), std::string::npos) << small.err;
  // One million bytes is enough for the 320x240 coefficients, while the 1000 bytes of the run
  // above were not.
  for (const char* limit : {"1m", "1M"}) {
    RunResult r = run({"-max", limit, "-rot", "90"}, no_folder);
    EXPECT_EQ(r.status, 0) << limit << "\n" << r.err;
    EXPECT_FALSE(output_.empty()) << limit;
  }
}

TEST_F(OrvexEncoding, DebugSwitchesShowTheBannerOnceAndTraceBothObjects) {
  dir_.write("b.jpg", source_);
  // The build date varies, so it is matched by form only; the day may be padded with a blank. The
  // other lines are fixed.
  const std::regex banner(
      "orvex lossless JPEG transformer, build [0-9]{4}-[A-Z][a-z]{2}-[ 0-9][0-9] "
      "\\(libjpeg API 62\\)\n"
      "Rotates, mirrors and trims JPEG files without recompressing them; no warranty.\n");
  // Counts the matches as the distance between the first regex iterator and a default one, which
  // marks the end.
  auto banners = [&](const std::string& err) {
    return std::distance(std::sregex_iterator(err.begin(), err.end(), banner),
                         std::sregex_iterator());
  };
  const std::string level_two = "\n        ";  // the tables' values, indented

  // Two debug switches add up to the level that also prints table values; the single -dbg further
  // down must not show them. Two inputs give two traces but still one banner.
  RunResult two = run_in(dir_, kProgram, {"-v", "-debug", "in.jpg", "b.jpg"});
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(banners(two.err), 1) << two.err;
  EXPECT_EQ(two.err.find("orvex lossless"), 0u);
  EXPECT_EQ(count_of(two.err, "Start of Image"), 2);  // the source is traced too
  EXPECT_NE(two.err.find(level_two), std::string::npos);
  EXPECT_EQ(two.err.find("%"), std::string::npos);  // no percent display while tracing

  // A separate -tail for each run avoids in_opt.jpg, which the first run has already written and
  // which would bring up the overwrite prompt.
  RunResult one = run_in(dir_, kProgram, {"-dbg", "-tail", "_1.jpg", "in.jpg"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(banners(one.err), 1);
  EXPECT_EQ(count_of(one.err, "Start of Image"), 1);
  EXPECT_EQ(one.err.find(level_two), std::string::npos);

  RunResult plain = run_in(dir_, kProgram, {"-tail", "_p.jpg", "in.jpg"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err.find("Start of Image"), std::string::npos);
  EXPECT_EQ(banners(plain.err), 0);
}

}  // namespace
