// A batch spread over processes as "Many files" in the README spreads it: find's
// names through xargs -P 4, or GNU parallel on this machine, into orvex runs of five
// photos each, over a folder of photos half of whose outputs exist already. Every
// output is checked, with the log of counts and the status the spreading tool ends
// with.
#include <sys/stat.h>

#include <regex>

#include "tests/safety/safety_support.h"

namespace safety {
namespace {

constexpr int kPhotos = 24;

std::string photo_name(int i) { return "p" + std::to_string(i) + ".jpg"; }

// Photos of sizes of their own, so that no two outputs are alike.
const std::vector<std::string>& photos() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> made;
    for (int i = 0; i < kPhotos; ++i) {
      FixtureImage image;
      image.width = 40 + 8 * i;
      image.height = 24 + 4 * (i % 5);
      made.push_back(make_jpeg(image));
    }
    return made;
  }();
  return all;
}

std::string turned(const std::string& jpeg) {
  return lone_output(kOrvex, {"-rotate", "90", "-outfile", "out.jpg", "in.jpg"}, "in.jpg", jpeg,
                     "out.jpg");
}

// The photos in two folders, and under out/ the even ones' outputs from before.
void prepare(const TempDir& dir, bool with_a_damaged_photo) {
  ::mkdir(dir.file("photos").c_str(), 0755);
  ::mkdir(dir.file("photos/2024").c_str(), 0755);
  ::mkdir(dir.file("out").c_str(), 0755);
  for (int i = 0; i < kPhotos; ++i) {
    dir.write((i < kPhotos / 2 ? "photos/" : "photos/2024/") + photo_name(i), photos()[i]);
    if (i % 2 == 0) dir.write("out/" + photo_name(i), kOld);
  }
  if (with_a_damaged_photo) dir.write("photos/2024/damaged.jpg", not_a_jpeg());
}

// Every output under out/: the earlier files left, the rest turned.
std::vector<Entry> outputs_after() {
  std::vector<Entry> entries = {folder("out")};
  for (int i = 0; i < kPhotos; ++i)
    entries.push_back(file("out/" + photo_name(i), i % 2 == 0 ? kOld : turned(photos()[i])));
  return sorted(entries);
}

std::vector<Entry> out_folder(const TempDir& dir) {
  std::vector<Entry> entries;
  for (const Entry& e : folder_state(dir))
    if (e.name.rfind("out", 0) == 0) entries.push_back(e);
  return entries;
}

// The log holds the damaged photo's line and one count per run, no other line; the
// counts add up to the photos written, skipped and failed.
void expect_log(const std::string& err, bool with_a_damaged_photo) {
  const std::regex count_line("orvex: ([0-9]+) written, ([0-9]+) skipped, ([0-9]+) failed");
  const std::string damage_line =
      "orvex: photos/2024/damaged.jpg: Not a JPEG file: starts with 0x47 0x49";
  int written = 0, skipped = 0, failed = 0, damage_lines = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = err.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = err.substr(start, end - start);
    std::smatch m;
    if (std::regex_match(line, m, count_line)) {
      written += std::stoi(m[1]);
      skipped += std::stoi(m[2]);
      failed += std::stoi(m[3]);
    } else {
      EXPECT_EQ(line, damage_line);
      ++damage_lines;
    }
  }
  EXPECT_EQ(start, err.size()) << "a line without its end";
  EXPECT_EQ(written, kPhotos / 2);
  EXPECT_EQ(skipped, kPhotos / 2);
  EXPECT_EQ(failed, with_a_damaged_photo ? 1 : 0);
  EXPECT_EQ(damage_lines, with_a_damaged_photo ? 1 : 0);
}

struct SpreadCase {
  const char* name;
  const char* spreader;  // the command before orvex's switches
  bool with_a_damaged_photo;
  int status;  // xargs: 123 when a run ended with 1 to 125; parallel: the failed jobs
};

void PrintTo(const SpreadCase& c, std::ostream* os) { *os << c.name; }

const SpreadCase kCases[] = {
    {"XargsOverFourProcesses", "xargs -0 -P 4 -n 5", false, 0},
    {"XargsTellsOfADamagedPhoto", "xargs -0 -P 4 -n 5", true, 123},
    {"ParallelOverFourJobs", "parallel -0 -j 4 -n 5", false, 0},
    {"ParallelCountsTheJobThatFailed", "parallel -0 -j 4 -n 5", true, 1},
};

class ScaleOut : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(ScaleOut, WritesEveryMissingOutputAndLeavesTheRest) {
  const SpreadCase& c = GetParam();
  TempDir dir;
  prepare(dir, c.with_a_damaged_photo);
  // The program as the tools start it, by its name on the PATH, as a user would.
  const std::string bin = kOrvex.substr(0, kOrvex.rfind('/'));
  const std::string command = "find photos -name '*.jpg' -print0 | " + std::string(c.spreader) +
                              " orvex -existing skip -keepgoing -quiet -rotate 90 -outfile out/";
  RunResult r = run_in(dir, "/bin/sh", {"-c", command},
                       RunOptions().with_env({"PATH=" + bin + ":/usr/bin:/bin"}));
  EXPECT_EQ(r.status, c.status) << r.err;
  expect_log(r.err, c.with_a_damaged_photo);
  EXPECT_EQ(out_folder(dir), outputs_after());
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaleOut, ::testing::ValuesIn(kCases), hostile::CaseName());

// One camera name in two folders meets at one output name: in one run the second
// photo fails with a line naming both, across runs that overlap the name is written
// once and the other photo left (-existing skip). Either way one whole output holds
// one of them, and no photo is lost without a word or a count.
TEST(ScaleOut, ARepeatedNameIsWrittenOnceInARunAndAcrossRuns) {
  const std::string bin = kOrvex.substr(0, kOrvex.rfind('/'));
  struct Case {
    const char* chunks;
    int status;
    bool failure_line;
  };
  for (const Case& c : {Case{"-n 50", 123, true}, Case{"-P 2 -n 1", 0, false}}) {
    SCOPED_TRACE(c.chunks);
    TempDir dir;
    for (const char* folder : {"photos", "photos/a", "photos/b", "out"})
      ::mkdir(dir.file(folder).c_str(), 0755);
    dir.write("photos/a/DSC_0001.JPG", photos()[0]);
    dir.write("photos/b/DSC_0001.JPG", photos()[1]);
    const std::string command =
        "find photos \\( -iname '*.jpg' -o -iname '*.jpeg' \\) -print0 | sort -z | xargs -0 " +
        std::string(c.chunks) + " orvex -existing skip -keepgoing -quiet -rotate 90 -outfile out/";
    RunResult r = run_in(dir, "/bin/sh", {"-c", command},
                         RunOptions().with_env({"PATH=" + bin + ":/usr/bin:/bin"}));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(contains(r.err, "orvex: photos/b/DSC_0001.JPG: out/DSC_0001.JPG was written from "
                              "photos/a/DSC_0001.JPG in this run\n"),
              c.failure_line)
        << r.err;
    ASSERT_EQ(dir.list(), (std::vector<std::string>{"out", "photos"}));
    const std::string output = dir.read("out/DSC_0001.JPG");
    EXPECT_TRUE(output == turned(photos()[0]) || output == turned(photos()[1]));
  }
}

}  // namespace
}  // namespace safety
