// -existing answers the overwrite question in advance, in all six programs: ask
// (the prompt, in the programs that ask), replace (without a question, through the
// same temporary file) or skip (the earlier file left, with one line). Each case
// shows every entry left with its bytes, the message and the status.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "tests/safety/safety_support.h"
#include "tests/support/quiet_runs.h"

namespace safety {
namespace {

const std::string kPrompt = "  already exists, overwrite it? [y/n/a/e] ";

struct Outcome {
  const Program& program;
  std::string output;   // its name
  std::string written;  // what the program writes from its good input
};

struct ExistingCase {
  const char* name;
  const char* word;
  void (*prepare)(const TempDir& dir, const std::string& output);
  std::string answers;  // none: a question would read the end of input and end the run
  bool asked;
  bool left;  // the "exists, left as it is" line
  std::vector<Entry> (*after)(const Outcome& o);
};

void nothing(const TempDir&, const std::string&) {}
void earlier_file(const TempDir& dir, const std::string& out) { dir.write(out, kOld); }
void link_to_target(const TempDir& dir, const std::string& out) {
  dir.write("target", kOld);
  ::symlink("target", dir.file(out).c_str());
}

std::vector<Entry> written(const Outcome& o) {
  return sorted({file(o.program.input, o.program.good()), file(o.output, o.written)});
}
std::vector<Entry> kept(const Outcome& o) {
  return sorted({file(o.program.input, o.program.good()), file(o.output, kOld)});
}
std::vector<Entry> link_kept(const Outcome& o) {
  return sorted(
      {file(o.program.input, o.program.good()), link(o.output, "target"), file("target", kOld)});
}
std::vector<Entry> link_replaced(const Outcome& o) {
  return sorted(
      {file(o.program.input, o.program.good()), file(o.output, o.written), file("target", kOld)});
}

// orvelt and orvane never ask: they refuse "ask" and run only the other rows.
const ExistingCase kCases[] = {
    {"AskWritesANewOutput", "ask", nothing, "", false, false, written},
    {"AskAsksAboutAnEarlierFile", "ask", earlier_file, "n", true, false, kept},
    {"AskAsksAboutALink", "ask", link_to_target, "n", true, false, link_kept},
    {"ReplaceWritesANewOutput", "replace", nothing, "", false, false, written},
    {"ReplaceWritesOverAnEarlierFile", "replace", earlier_file, "", false, false, written},
    {"ReplaceReplacesALinkNotItsTarget", "replace", link_to_target, "", false, false,
     link_replaced},
    {"SkipWritesANewOutput", "skip", nothing, "", false, false, written},
    {"SkipLeavesAnEarlierFile", "skip", earlier_file, "", false, true, kept},
    {"SkipLeavesALinkAndItsTarget", "skip", link_to_target, "", false, true, link_kept},
};

void PrintTo(const ExistingCase& c, std::ostream* os) { *os << c.name; }

class Existing : public ::testing::TestWithParam<ExistingCase> {};

TEST_P(Existing, DecidesForAnOutputThatIsThere) {
  const ExistingCase& c = GetParam();
  for (const Program& p : programs()) {
    if (std::string(c.word) == "ask" && !p.asks) continue;
    SCOPED_TRACE(p.name);
    TempDir dir;
    const std::string out = "out" + p.extension;
    dir.write(p.input, p.good());
    c.prepare(dir, out);
    std::vector<std::string> args = {"-existing", c.word};
    for (const std::string& arg : p.args(p.input, out)) args.push_back(arg);
    RunResult r = run_in(dir, p.path, args, RunOptions().keys(c.answers));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(contains(r.err, out + kPrompt), c.asked) << r.err;
    EXPECT_EQ(contains(r.err, p.path + ": " + out + " exists, left as it is\n"), c.left) << r.err;
    EXPECT_EQ(folder_state(dir), c.after({p, out, lone_output(p)}));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Existing, ::testing::ValuesIn(kCases), hostile::CaseName());

// In orvelt and orvane, which never ask, "ask" is a wrong value: the usage, status 1,
// and the earlier file as it was.
TEST(Existing, ProgramsThatNeverAskRefuseAsk) {
  for (const Program& p : programs()) {
    if (p.asks) continue;
    SCOPED_TRACE(p.name);
    TempDir dir;
    dir.write(p.input, p.good());
    dir.write("out.jpg", kOld);
    std::vector<std::string> args = {"-ex", "a"};
    for (const std::string& arg : p.args(p.input, "out.jpg")) args.push_back(arg);
    RunResult r = run_in(dir, p.path, args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "usage: " + p.path)) << r.err;
    EXPECT_EQ(folder_state(dir), sorted({file(p.input, p.good()), file("out.jpg", kOld)}));
  }
}

std::string turned(const std::string& program) {
  return lone_output(program, {"-outfile", "out.jpg", "in.jpg"}, "in.jpg", good_jpeg(), "out.jpg");
}

void four_jpegs_with_outputs(const TempDir& d) {
  for (const char* name : {"a", "b", "c", "d"}) {
    d.write(std::string(name) + ".jpg", good_jpeg());
    d.write(std::string(name) + "_opt.jpg", kOld);
  }
}

std::vector<Entry> four_jpegs_and(const std::vector<Entry>& outputs) {
  std::vector<Entry> entries = outputs;
  for (const char* name : {"a", "b", "c", "d"})
    entries.push_back(file(std::string(name) + ".jpg", good_jpeg()));
  return sorted(entries);
}

// Like every switch, -existing holds for the inputs after it; "a" at the prompt
// replaces where later questions would be asked, not where -existing skip keeps.
// No key beyond those given: one more question would end the run with status 1.
const std::vector<RunCase>& order_cases() {
  static const std::vector<RunCase> cases = {
      {"EachInputTakesTheLastBeforeIt",
       kOrvex,
       four_jpegs_with_outputs,
       {"-existing", "skip", "a.jpg", "-existing", "ask", "b.jpg", "-ex", "r", "c.jpg", "d.jpg"},
       "n",
       0,
       ": a_opt.jpg exists, left as it is\n",
       [] {
         return four_jpegs_and({file("a_opt.jpg", kOld), file("b_opt.jpg", kOld),
                                file("c_opt.jpg", turned(kOrvex)),
                                file("d_opt.jpg", turned(kOrvex))});
       }},
      {"AllAtThePromptLeavesAnExplicitSkip",
       kOrvex,
       four_jpegs_with_outputs,
       {"a.jpg", "b.jpg", "-existing", "skip", "c.jpg", "-existing", "ask", "d.jpg"},
       "a",
       0,
       ": c_opt.jpg exists, left as it is\n",
       [] {
         return four_jpegs_and({file("a_opt.jpg", turned(kOrvex)),
                                file("b_opt.jpg", turned(kOrvex)), file("c_opt.jpg", kOld),
                                file("d_opt.jpg", turned(kOrvex))});
       }},
  };
  return cases;
}

class ExistingOrder : public ::testing::TestWithParam<RunCase> {};

TEST_P(ExistingOrder, FollowsTheCommandLine) { expect_run_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, ExistingOrder, ::testing::ValuesIn(order_cases()),
                         hostile::CaseName());

// The line of a skipped output is a line per file: -quiet leaves it out.
TEST(Existing, QuietLeavesOutTheSkipLine) {
  for (const std::string& program : {kSpoolex, kPressel}) {
    SCOPED_TRACE(program);
    bool decodes = program == kSpoolex;
    const std::string in = decodes ? "a.jpg" : "a.ppm";
    const std::string out = decodes ? "a.bmp" : "a.jpg";
    expect_quiet_run(
        {program, {"-quiet", "-existing", "skip", in}, 0, "", {out}},
        [&](const TempDir& d) {
          d.write(in, decodes ? good_jpeg() : good_ppm());
          d.write(out, kOld);
        },
        program + ": " + out + " exists, left as it is\n");
  }
}

// Runs that overlap leave every name to the first that writes it: under skip an
// output never replaces one that appeared after the check, so each name is written
// exactly once however the runs interleave.
TEST(Existing, SkipHoldsWhenRunsOverlap) {
  constexpr int kRuns = 8, kNames = 40;
  TempDir dir;
  std::vector<std::string> args = {"-existing", "skip", "-keepgoing", "-quiet", "-outfile", "out/"};
  ASSERT_EQ(::mkdir(dir.file("out").c_str(), 0755), 0);
  for (int i = 0; i < kNames; ++i) {
    const std::string name = "p" + std::to_string(i) + ".jpg";
    dir.write(name, good_jpeg());
    args.push_back(name);
  }
  std::vector<RunResult> results(kRuns);
  std::vector<std::thread> runs;
  for (int r = 0; r < kRuns; ++r)
    runs.emplace_back([&, r] { results[r] = run_in(dir, kOrvex, args); });
  for (std::thread& run : runs) run.join();
  int written = 0, skipped = 0;
  for (const RunResult& r : results) {
    EXPECT_EQ(r.status, 0) << r.err;
    int w = 0, s = 0, f = 0;
    ASSERT_EQ(std::sscanf(r.err.substr(r.err.rfind(": ") + 2).c_str(),
                          "%d written, %d skipped, %d failed", &w, &s, &f),
              3)
        << r.err;
    written += w;
    skipped += s;
  }
  EXPECT_EQ(written, kNames);
  EXPECT_EQ(skipped, (kRuns - 1) * kNames);
  const std::string whole = lone_output(kOrvex, {"-outfile", "o.jpg", "in.jpg"}, "in.jpg",
                                        good_jpeg(), "o.jpg");
  for (int i = 0; i < kNames; ++i)
    EXPECT_TRUE(dir.read("out/p" + std::to_string(i) + ".jpg") == whole) << i;
}

}  // namespace
}  // namespace safety
