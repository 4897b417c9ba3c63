// The walker's contract on a table of its own: matching in table order, values,
// the refusals and the usage topics they show, suffix offers, the scope of an
// output target, and a keyword written with a leading "--".
#include "frontend/switch_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frontend/console.h"
#include "frontend/run_end.h"
#include "frontend/switch_handlers.h"
#include "tests/support/in_process.h"

namespace {

struct FakeCodec {
  jpeg_error_mgr* err;
};

struct Record {
  std::string calls;  // "name=value;" per handler call
};

using Context = SwitchContext<FakeCodec, Record>;
using Row = SwitchRow<Context>;

bool note(Context& context, const Row& row, const char* value) {
  context.program->calls += std::string(row.keyword) + "=" + (value ? value : "") + ";";
  return true;
}

bool pick_word(Context& context, const Row& row, const char* value) {
  const ValueWord* word = find_value_word(row, value);
  if (word == nullptr) return false;
  context.program->calls += "word=" + std::to_string(word->choice) + ";";
  offer_suffix(context, word->suffix);
  return true;
}

constexpr UsageTopics kAlphaTopic = usage_topic(1);
constexpr UsageTopics kBetaTopic = usage_topic(2);
constexpr UsageTopics kWordTopic = usage_topic(3);

constexpr ValueWord kWords[] = {{"one", 1, 1, "_1"}, {"two", 2, 2, "_2"}, {"twelve", 2, 12}};

using V = SwitchValue;
constexpr Row kRows[] = {
    {"alpha", 1, V::None, kAlphaTopic, note},
    {"all", 2, V::None, kAlphaTopic, note},
    {"beta", 2, V::Text, kBetaTopic, note, "_b"},
    {"word", 1, V::Word, kWordTopic, pick_word, nullptr, rows_of(kWords)},
    {"outfile", 1, V::Text, kFullUsage, set_output_target},
    {"-long", 5, V::None, kFullUsage, note},  // typed as --long
};

constexpr UsageLine kLines[] = {
    {"usage: %s\n", kFullUsage},
    {"alpha\n", kFullUsage | kAlphaTopic},
    {"beta\n", kBetaTopic},
    {"word\n", kWordTopic},
};
constexpr UsageText kUsage = rows_of(kLines);
constexpr SwitchTable<Context> kTable = {
    rows_of(kRows), {}, &kUsage, {"%s: no such switch %s\n", kFullUsage}, {"t", "n"}};

struct RunEnded {
  int status;
};
[[noreturn]] void throw_run_ended(int status) { throw RunEnded{status}; }

struct Walk {
  int index = -1;
  std::string calls;
  const char* suffix = nullptr;
  std::string target;  // the output target after the walk, "-" for none
  std::string err;     // set when the run ended
};

Walk walk(std::vector<std::string> args, int last_done = 0) {
  args.insert(args.begin(), "prog");
  CommandLine line(std::move(args));
  jpeg_error_mgr errors{};
  errors.trace_level = 3;
  FakeCodec codec{&errors};
  Record record;
  CommonSwitches common{"stale", ExistingOutput::Skip};
  Context context{&codec, &record, &common, &shared_run, &kTable, false};
  Walk result;
  testing::internal::CaptureStderr();
  try {
    result.index = walk_switches(context, line.argc(), line.argv(), last_done);
    EXPECT_EQ(errors.trace_level, 0) << "every parse starts without tracing";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.status, 1);
    result.err = testing::internal::GetCapturedStderr();
    return result;
  }
  testing::internal::GetCapturedStderr();
  result.calls = record.calls;
  result.suffix = context.offered_suffix;
  result.target = common.output_target != nullptr ? common.output_target : "-";
  return result;
}

class WalkSwitches : public testing::Test {
 protected:
  void SetUp() override {
    start_program(ProgramKind::Orvelt, "prog", "prog");  // a program that never pauses
    shared_run.reset();
    set_run_end_hook(throw_run_ended);
  }
  void TearDown() override { set_run_end_hook(nullptr); }
};

TEST_F(WalkSwitches, RowsValuesAndSuffixes) {
  struct Case {
    std::vector<std::string> args;
    int index;
    std::string calls;
    const char* suffix;
  };
  const Case cases[] = {
      {{"in"}, 1, "", nullptr},
      {{"-a", "in"}, 2, "alpha=;", nullptr},
      {{"-AL", "-all", "in"}, 3, "alpha=;all=;", nullptr},  // "al" is both: alpha comes first
      {{"-be", "-x", "in"}, 3, "beta=-x;", "_b"},           // a value may begin with a dash
      {{"-w", "tw", "-be", "v", "in"}, 5, "word=2;beta=v;", "_2"},  // the first offer wins
      {{"-w", "twe", "in"}, 3, "word=12;", nullptr},
      {{"--long", "in"}, 2, "-long=;", nullptr},
      {{"--LONG"}, 2, "-long=;", nullptr},  // no name: the argument count
  };
  for (const Case& c : cases) {
    std::string what = testing::PrintToString(c.args);
    Walk w = walk(c.args);
    EXPECT_EQ(w.err, "") << what;
    EXPECT_EQ(w.index, c.index) << what;
    EXPECT_EQ(w.calls, c.calls) << what;
    EXPECT_STREQ(w.suffix, c.suffix) << what;
  }
}

TEST_F(WalkSwitches, RefusalsShowTheirTopics) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"-x", "in"}, "prog: no such switch x\nusage: prog\nalpha\n"},
      {{"--lon", "in"}, "prog: no such switch -lon\nusage: prog\nalpha\n"},
      {{"-alphas", "in"}, "prog: no such switch alphas\nusage: prog\nalpha\n"},
      {{"-b", "in"}, "prog: no such switch b\nusage: prog\nalpha\n"},  // below beta's minimum
      {{"-beta"}, "beta\n"},                                           // its value is missing
      {{"-w", "t", "in"}, "word\n"},      // below the minimum of "two" and "twelve"
      {{"-w", "three", "in"}, "word\n"},  // no word of the row
  };
  for (const Case& c : cases) {
    Walk w = walk(c.args);
    EXPECT_EQ(w.err, c.err) << testing::PrintToString(c.args);
  }
}

TEST_F(WalkSwitches, AFileTargetBelongsToOneInputAFolderTargetToAllLater) {
  const std::vector<std::string> args = {"-o", "x.jpg", "a", "-a", "b"};
  Walk w = walk(args, 0);
  EXPECT_EQ(w.index, 3);
  EXPECT_EQ(w.target, "x.jpg");
  w = walk(args, 3);
  EXPECT_EQ(w.index, 5);
  EXPECT_EQ(w.target, "-") << "x.jpg was a's own";

  w = walk({"-o", "out/", "a", "b"}, 3);
  EXPECT_EQ(w.index, 4);
  EXPECT_EQ(w.target, "out/");
  EXPECT_EQ(walk({"b"}, 0).target, "-") << "every parse starts without one";

  // a was skipped before its output was named
  EXPECT_EQ(walk({"-o", "out/", "a", "b"}, 3).target, "out/") << "the folder target stays";
}

}  // namespace
