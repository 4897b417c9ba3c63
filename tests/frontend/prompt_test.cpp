// The pause and the overwrite prompt end to end, answered through a pipe and
// through a pseudo-terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

// The name separator (one blank) comes before " already exists".
const std::string kPrompt = "\rOutput File: out.jpg  already exists, overwrite it? [y/n/a/e] ";
// The line feed is written once the read has returned. That is why the hang-up test, whose run
// dies inside the read, expects kPrompt without it.
const std::string kAskedOnce = kPrompt + "\n";

// Builds the error stream for a run in which these codes were refused before the question was
// settled. Each refusal adds its Keycode line and the whole question again, so {13} gives
// question, "Keycode=13", question. The key that is finally accepted, or the end of input, adds
// nothing and must not be listed.
std::string asked_again_after(const std::vector<int>& codes) {
  std::string text = kAskedOnce;
  for (int code : codes) text += "\nKeycode=" + std::to_string(code) + "\n" + kAskedOnce;
  return text;
}

class PromptTest : public testing::Test {
 protected:
  void SetUp() override {
    dir.write("out.jpg", "old");
    dir.write("out2.jpg", "old");
  }

  // The first argument names the program the driver acts as. The time limit replaces whatever the
  // caller set, so a question that repeats without end shows up as timed_out instead of blocking
  // the suite.
  RunResult run(std::vector<std::string> actions, RunOptions options) {
    actions.insert(actions.begin(), "orvex");
    options.timeout_seconds = 20;
    return run_in(dir, PROGRAM_PROMPT_DRIVER, actions, options);
  }
  // The pipe ends after the last of these keys, so a run that wants one more key meets the end of
  // input.
  RunResult answer_through_pipe(const std::string& keys) {
    RunOptions options;
    options.stdin_bytes = keys;
    return run({"confirm:out.jpg"}, options);
  }
  RunResult answer_on_terminal(const std::string& keys) {
    RunOptions options;
    options.use_terminal = true;
    options.terminal_input = keys;
    return run({"confirm:out.jpg"}, options);
  }

  TempDir dir;
};

// A skipped file also gives status 0; status 1 means that the run was ended at the question, and
// then nothing is reported on standard output.
struct AnswerCase {
  std::string keys;
  int status;
  std::string out;
  std::string err;
};

TEST_F(PromptTest, AnswersThroughAPipe) {
  // Through a pipe an escape byte is a plain code with no sequence behind it: "\x1b 7qn" is
  // refused four times, as 27, ' ', '7' and 'q', and n then answers the fifth question. The row
  // with "\r" alone runs out of keys at its second question and ends the run there.
  const AnswerCase cases[] = {
      {"y", 0, "out.jpg write\n", kAskedOnce},
      {"Y", 0, "out.jpg write\n", kAskedOnce},
      {"n", 0, "out.jpg skip\n", kAskedOnce},
      {"N", 0, "out.jpg skip\n", kAskedOnce},
      {"e", 1, "", kAskedOnce},
      {"E", 1, "", kAskedOnce},
      {"\x03", 1, "", kAskedOnce},
      {"\ry", 0, "out.jpg write\n", asked_again_after({13})},
      {"\x1b 7qn", 0, "out.jpg skip\n", asked_again_after({27, ' ', '7', 'q'})},
      {"", 1, "", kAskedOnce},      // end of input: no endless question
      {"\r", 1, "", asked_again_after({13})},
  };
  for (const AnswerCase& c : cases) {
    RunResult result = answer_through_pipe(c.keys);
    EXPECT_FALSE(result.timed_out) << c.keys;
    EXPECT_EQ(result.status, c.status) << c.keys;
    EXPECT_EQ(result.out, c.out) << c.keys;
    EXPECT_EQ(result.err, c.err) << c.keys;
  }
}

TEST_F(PromptTest, AllAnswersEveryLaterFileWithoutAsking) {
  RunOptions options;
  // One key has to serve both files. If the second file asked again, it would meet the end of
  // input and the run would end with status 1.
  options.stdin_bytes = "a";
  RunResult result = run({"confirm:out.jpg", "confirm:out2.jpg"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "out.jpg write\nout2.jpg write, not asked\n");
  EXPECT_EQ(result.err, kAskedOnce);
}

TEST_F(PromptTest, MissingFileIsWrittenWithoutAKeyRead) {
  RunOptions options;
  options.stdin_bytes = "n";
  RunResult result = run({"confirm:new.jpg", "key"}, options);
  // The key action prints the code of the next unread byte. 110 is 'n', so the confirmation of a
  // file that does not exist consumed nothing.
  EXPECT_EQ(result.out, "new.jpg write\n110\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(PromptTest, ClosedInputEndsTheRun) {
  RunOptions options;
  // This differs from an empty pipe: there is no open descriptor to read at all. The outcome must
  // still be that of end of input.
  options.stdin_closed = true;
  RunResult result = run({"confirm:out.jpg"}, options);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, kAskedOnce);
}

// With standard input closed, the next file opened would take its number and
// the prompt would read its bytes as answers.
TEST_F(PromptTest, ClosedInputIsNotTakenOverByAnOpenFile) {
  // Were these bytes taken as answers, the first y would give "out.jpg write" and status 0, so
  // both expectations below would fail.
  dir.write("in.txt", "yyyy");
  RunOptions options;
  options.stdin_closed = true;
  RunResult result = run({"hold:in.txt", "confirm:out.jpg"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
}

TEST_F(PromptTest, AnswersOnATerminal) {
  // On a terminal the escape sequences are translated: "\x1b[A" arrives as 224 and 72, and both
  // codes are refused before n is read. An escape that starts no known sequence stays a key of its
  // own, so in the last row 27 is refused and the a behind it answers. That literal is split
  // because "\x1ba" would be read as one hexadecimal escape.
  const AnswerCase cases[] = {
      {"y", 0, "out.jpg write\n", kAskedOnce},
      {"n", 0, "out.jpg skip\n", kAskedOnce},
      {"e", 1, "", kAskedOnce},
      {"\x03", 1, "", kAskedOnce},  // Ctrl+C is a key here, not a signal
      {"\ry", 0, "out.jpg write\n", asked_again_after({13})},
      // A cursor or function key is two codes, neither of them an answer.
      {"\x1b[An", 0, "out.jpg skip\n", asked_again_after({224, 72})},
      {"\x1bOPy", 0, "out.jpg write\n", asked_again_after({0, 59})},
      {"\x1b[1;5Dn", 0, "out.jpg skip\n", asked_again_after({224, 75})},
      {"\x1b" "a", 0, "out.jpg write\n", asked_again_after({27})},
  };
  for (const AnswerCase& c : cases) {
    RunResult result = answer_on_terminal(c.keys);
    EXPECT_FALSE(result.timed_out) << c.keys;
    EXPECT_EQ(result.status, c.status) << c.keys;
    EXPECT_EQ(result.out, c.out) << c.keys;
    EXPECT_EQ(result.err, c.err) << c.keys;
  }
}

TEST_F(PromptTest, TerminalEchoesTheAnswer) {
  // The left arrow's two codes are refused without an echo. The x is refused too but echoed, and y
  // settles the question.
  RunResult result = answer_on_terminal("\x1b[Dxy");
  EXPECT_EQ(result.out, "out.jpg write\n");
  EXPECT_EQ(result.terminal, "xy");
}

TEST_F(PromptTest, HungUpTerminalEndsTheQuestion) {
  RunResult result = answer_on_terminal("");
  EXPECT_FALSE(result.timed_out);
  // The exact status is left open because a signal ends this run, not the driver's own exit with
  // 1.
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kPrompt);  // ended by the hang-up signal during the read
}

struct PauseCase {
  const char* program;
  std::string line;  // empty: the program has no pause
};

TEST_F(PromptTest, PauseLineByProgramTakesOneKey) {
  const std::string spaces(22, ' ');
  const PauseCase cases[] = {
      {"orvex", "--- press any key ---\n"},
      {"pressel", spaces + "--- press any key ---\n"},
      {"spoolex", spaces + "--- press any key ---\n"},
      {"orvelt", ""},
  };
  for (const PauseCase& c : cases) {
    RunOptions options;
    // Two different keys show how many the pause took. With a pause x is used up and the key
    // action prints 122 for z; without one x is still there and 120 is printed.
    options.stdin_bytes = "xz";
    options.timeout_seconds = 20;
    // Calls run_program directly because run() would put "orvex" in front of the arguments.
    RunResult result = run_program(PROGRAM_PROMPT_DRIVER, {c.program, "wait", "key"}, options);
    EXPECT_EQ(result.status, 0) << c.program;
    EXPECT_EQ(result.err, c.line) << c.program;
    EXPECT_EQ(result.out, c.line.empty() ? "waited\n120\n" : "waited\n122\n") << c.program;
  }
}

TEST_F(PromptTest, PauseReturnsAtEndOfInput) {
  // End of input releases a pause without ending the run, unlike at the overwrite question, so the
  // second pause is reached and the status is 0.
  RunResult result = run({"wait", "wait"}, RunOptions{});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "waited\nwaited\n");
  EXPECT_EQ(result.err, "--- press any key ---\n--- press any key ---\n");
}

TEST_F(PromptTest, PauseLeavesTheScanCodeOfATwoCodeKeyForTheNextRead) {
  RunOptions options;
  options.use_terminal = true;
  // The down arrow is the pair 224, 80. The pause takes 224, and 80 has to be kept between the two
  // actions for the key read to return it.
  options.terminal_input = "\x1b[B";
  RunResult result = run({"wait", "key"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "waited\n80\n");
  EXPECT_EQ(result.err, "--- press any key ---\n");
}

}  // namespace
