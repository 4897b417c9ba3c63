// One input's way through the batch cycle (batch.h), and what it holds while the
// input is in hand: the codec step, the input file and the pending output, released
// whichever way the cycle ends.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/output_checks.h"
#include "frontend/pending_output.h"
#include "frontend/photo_tree.h"
#include "frontend/program_definition.h"

// What became of an input: its output written, left as its input was (-inplace, the
// same bytes), skipped by the user's own choice (a "no" at the prompt, -existing
// skip), or none of these.
enum class InputOutcome { Failed, Written, Unchanged, Skipped };

// What a batch keeps from one input to the next, each read once for the whole
// command line: the arguments' roles and files, the places of the inputs a folder
// stood for, and the outputs written.
struct BatchRecord {
  std::vector<ArgumentRole> roles;
  ArgumentFiles argument_files;
  std::map<int, TreePlace> places;  // by the input's index in argv
  WrittenOutputs written;
};

struct InputResult {
  int index;  // the input's in argv
  InputOutcome outcome;
  bool warned;    // the codec warned about the input's data
  bool in_place;  // -inplace held for it
};

// Thrown to leave the cycle of an input whose failure has been reported; the
// destructors it passes close the input, abandon the pending output and destroy the
// codec objects.
struct InputFailed {};

class InputCycle {
 public:
  InputCycle(const ProgramDefinition& program, int argc, char** argv, int last_done, BatchRecord* record)
      : program_(program), argc_(argc), argv_(argv), last_done_(last_done), record_(record) {}
  InputCycle(const InputCycle&) = delete;
  InputCycle& operator=(const InputCycle&) = delete;

  // The cycle of the first input after last_done, up to its committed output or the
  // user's choice to leave it. A refusal leaves through fail_input.
  InputResult run();

 private:
  InputResult result(InputOutcome outcome) const;
  void open_input();
  void name_output();
  void refuse_same_name();
  void refuse_shared_file();
  void refuse_later_input();
  void refuse_written_before();
  bool may_write() const;
  void create_output();
  InputOutcome finish_output();
  InputOutcome commit_output();
  [[noreturn]] void refuse_file(const Refusal& refusal, const std::string& path, int error);

  const ProgramDefinition& program_;
  int argc_;
  char** argv_;
  int last_done_;
  BatchRecord* record_;
  std::unique_ptr<CodecStep> step_;  // first: destroyed last, after the files it reads
  int index_ = 0;
  const TreePlace* place_ = nullptr;  // where a folder input's photo lies in its tree
  std::string input_name_;
  std::string output_path_;
  File input_;
  std::optional<FileTimes> input_times_;
  std::optional<PendingOutput> output_;
};

// The cycle of the first input after last_done, its failure (InputFailed) included.
InputResult run_one_input(const ProgramDefinition& program, int argc, char** argv, int last_done,
                          BatchRecord* record);
