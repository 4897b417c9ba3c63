// One input's way through the batch cycle (batch.h), and what it holds while the
// input is in hand: the codec step, the input file and the pending output, released
// whichever way the cycle ends.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "frontend/output_checks.h"
#include "frontend/pending_output.h"
#include "frontend/program_spec.h"

// What became of an input: its output written, skipped by the user's own choice (a
// "no" at the prompt, -existing skip), or neither.
enum class InputOutcome { Failed, Written, Skipped };

// What a batch keeps from one input to the next for the checks of output names,
// each read once for the whole command line.
struct BatchRecord {
  std::vector<ArgumentRole> roles;
  ArgumentFiles argument_files;
  WrittenOutputs written;
};

struct InputResult {
  int index;  // the input's in argv
  InputOutcome outcome;
  bool warned;  // the codec warned about the input's data
};

class InputCycle {
 public:
  InputCycle(const ProgramSpec& spec, int argc, char** argv, int last_done, BatchRecord* record)
      : spec_(spec), argc_(argc), argv_(argv), last_done_(last_done), record_(record) {}
  InputCycle(const InputCycle&) = delete;
  InputCycle& operator=(const InputCycle&) = delete;

  // The cycle of the first input after last_done, up to its committed output or the
  // user's choice to leave it. A refusal leaves through fail_input.
  InputResult run();

 private:
  void open_input();
  void name_output();
  void refuse_same_name();
  void refuse_later_input();
  void refuse_written_before();
  void create_output();
  InputOutcome commit_output();
  [[noreturn]] void refuse_file(const Refusal& refusal, const std::string& path, int error);

  const ProgramSpec& spec_;
  int argc_;
  char** argv_;
  int last_done_;
  BatchRecord* record_;
  std::unique_ptr<CodecStep> step_;  // first: destroyed last, after the files it reads
  int index_ = 0;
  std::string input_name_;
  std::string output_path_;
  File input_;
  std::optional<PendingOutput> output_;
};
