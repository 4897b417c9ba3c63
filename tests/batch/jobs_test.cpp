// One command over every core: -jobs N spreads a run's inputs over worker processes,
// and the outputs, the counts and the status are those of the same run in one
// process; a fatal error stops the run, and a signal leaves no pending file.
#include <signal.h>
#include <sys/stat.h>

#include "tests/safety/safety_support.h"

namespace safety {
namespace {

// A mixed batch: switches between the inputs, a damaged and a cut photo, outputs that
// exist already, two inputs of one output name, and an output that names an earlier
// input.
void prepare(const TempDir& dir) {
  for (const char* folder : {"a", "b", "out"}) ::mkdir(dir.file(folder).c_str(), 0755);
  for (int i = 0; i < 12; ++i) dir.write("a/p" + std::to_string(i) + ".jpg", numbered_photo(i));
  dir.write("b/p3.jpg", numbered_photo(20));  // a/p3.jpg's output name, from another folder
  dir.write("a/bad.jpg", not_a_jpeg());
  dir.write("a/cut.jpg", cut_jpeg());
  dir.write("out/p5.jpg", kOld);
}

std::vector<std::string> mixed_args(const std::string& jobs) {
  std::vector<std::string> args = {"-jobs", jobs, "-existing", "skip", "-keepgoing", "-quiet",
                                   "-outfile", "out/"};
  for (int i = 0; i < 6; ++i) args.push_back("a/p" + std::to_string(i) + ".jpg");
  args.insert(args.end(), {"a/bad.jpg", "-rotate", "90", "-progressive", "b/p3.jpg", "a/cut.jpg"});
  for (int i = 6; i < 12; ++i) args.push_back("a/p" + std::to_string(i) + ".jpg");
  // a/p1.jpg is an input read already: it may be replaced, once it has been read.
  args.insert(args.end(), {"-existing", "replace", "-outfile", "a/p1.jpg", "a/p7.jpg"});
  return args;
}

// The lines of err, sorted: workers finish in any order.
std::vector<std::string> sorted_lines(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = err.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(err.substr(start, end - start));
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(Jobs, OutputsAndCountsAreThoseOfOneProcess) {
  TempDir one, four;
  prepare(one);
  prepare(four);
  RunResult single = run_in(one, kOrvex, mixed_args("1"));
  RunResult spread = run_in(four, kOrvex, mixed_args("4"));
  EXPECT_EQ(single.status, 2) << single.err;
  EXPECT_EQ(spread.status, single.status) << spread.err;
  EXPECT_EQ(sorted_lines(spread.err), sorted_lines(single.err));
  EXPECT_TRUE(contains(single.err, kOrvex + ": b/p3.jpg: out/p3.jpg was written from a/p3.jpg in "
                                            "this run\n"))
      << single.err;
  EXPECT_TRUE(ends_with(single.err, kOrvex + ": 13 written, 1 skipped, 2 failed\n")) << single.err;
  EXPECT_EQ(folder_state(four), folder_state(one));
}

// Under -jobs beyond 1 no question can be asked: an existing output is left unless
// -existing replace; with replace it is written.
TEST(Jobs, ExistingOutputsAreLeftWithoutAQuestion) {
  for (const char* existing : {"ask", "replace"}) {
    SCOPED_TRACE(existing);
    TempDir dir;
    prepare(dir);
    RunResult r = run_in(dir, kOrvex, {"-jobs", "3", "-existing", existing, "-outfile", "out/",
                                       "a/p4.jpg", "a/p5.jpg", "a/p6.jpg"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "overwrite it?")) << r.err;
    bool replaced = std::string(existing) == "replace";
    EXPECT_EQ(dir.read("out/p5.jpg") == kOld, !replaced);
    EXPECT_TRUE(ends_with(r.err, kOrvex + (replaced ? ": 3 written, 0 skipped, 0 failed\n"
                                                    : ": 2 written, 1 skipped, 0 failed\n")))
        << r.err;
  }
}

// Without -keepgoing a damaged photo ends the run as in one process: status 1, no new
// input started after it.
// The second worker's input is a pipe that is fed only once the first worker has met
// the damaged input, so that no timing decides what was started after it: at most
// one input, handed out as the pipe's report came in first.
TEST(Jobs, AFatalErrorStopsTheRun) {
  TempDir dir;
  prepare(dir);
  ASSERT_EQ(::mkfifo(dir.file("a/held.jpg").c_str(), 0644), 0);
  dir.write("held_photo", numbered_photo(30));
  std::string command = kOrvex + " -jobs 2 -existing skip -quiet -outfile out/ a/bad.jpg a/held.jpg";
  for (int i = 0; i < 12; ++i) command += " a/p" + std::to_string(i) + ".jpg";
  command += " 2>err & tries=0; until grep -q 'Not a JPEG' err 2>/dev/null || "
             "[ $tries -ge 1000 ]; do sleep 0.01; tries=$((tries + 1)); done; "
             "cat held_photo >a/held.jpg; wait $!";
  RunResult r = run_in(dir, "/bin/sh", {"-c", command});
  const std::string err = dir.read("err");
  EXPECT_EQ(r.status, 1) << err;
  EXPECT_TRUE(contains(err, "Not a JPEG file: starts with 0x47 0x49\n")) << err;
  int written = 0;
  for (int i = 0; i < 12; ++i) written += dir.exists("out/p" + std::to_string(i) + ".jpg");
  EXPECT_LE(written, 1) << "inputs were started after the fatal error";
}

TEST(Jobs, SigtermReachesEveryWorkerAndLeavesNoPendingFile) {
  TempDir dir;
  ::mkdir(dir.file("in").c_str(), 0755);
  ::mkdir(dir.file("out").c_str(), 0755);
  FixtureImage image;
  image.width = 800;
  image.height = 600;
  const std::string jpeg = make_jpeg(image);
  for (int i = 0; i < 40; ++i) dir.write("in/p" + std::to_string(i) + ".jpg", jpeg);
  const std::string command = kOrvex + " -jobs 4 -quiet -rotate 90 -outfile out/ in/*.jpg & "
                                       "sleep 0.1; kill -TERM $!; wait $!";
  RunResult r = run_in(dir, "/bin/sh", {"-c", command});
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
  const std::string turned = lone_output(kOrvex, {"-rotate", "90", "-outfile", "o.jpg", "in.jpg"},
                                         "in.jpg", jpeg, "o.jpg");
  for (const Entry& e : folder_state(dir)) {
    if (e.name.rfind("out/", 0) != 0) continue;
    EXPECT_EQ(e.name.find("/."), std::string::npos) << "a pending file: " << e.name;
    EXPECT_TRUE(e.content == turned) << e.name;
  }
}

// The other programs that take -jobs, and the count printed even without -keepgoing.
TEST(Jobs, PresselAndSpoolexSpreadTheirInputs) {
  TempDir dir;
  ::mkdir(dir.file("j").c_str(), 0755);
  ::mkdir(dir.file("p").c_str(), 0755);
  for (int i = 0; i < 6; ++i) {
    dir.write("j/p" + std::to_string(i) + ".jpg", numbered_photo(i));
    dir.write("p/p" + std::to_string(i) + ".ppm", compressor_test::color_ppm(20 + i, 10));
  }
  RunResult decoded = run_in(dir, kSpoolex, {"-jobs", "0", "-quiet", "-pnm", "-recurse", "j"});
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(decoded.err, kSpoolex + ": 6 written, 0 skipped, 0 failed\n");
  RunResult compressed = run_in(dir, kPressel, {"-jobs", "3", "-quiet", "-recurse", "p"});
  EXPECT_EQ(compressed.status, 0) << compressed.err;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "p" + std::to_string(i);
    EXPECT_TRUE(dir.exists("j/" + name + ".ppm")) << name;
    EXPECT_TRUE(dir.read("p/" + name + ".jpg") ==
                lone_output(kPressel, {"-outfile", "o.jpg", "i.ppm"}, "i.ppm",
                            compressor_test::color_ppm(20 + i, 10), "o.jpg"))
        << name;
  }
}

}  // namespace
}  // namespace safety
