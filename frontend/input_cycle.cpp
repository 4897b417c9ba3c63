#include "frontend/input_cycle.h"

#include <cerrno>

#include "codec/progress.h"
#include "frontend/batch.h"
#include "frontend/console.h"
#include "frontend/printable_text.h"
#include "frontend/prompt.h"
#include "frontend/run_state.h"

InputResult InputCycle::run() {
  step_ = spec_.make_step();
  index_ = step_->parse(argc_, argv_, last_done_);
  input_name_ = argv_[index_];
  shared_run.input_index = index_;
  shared_run.input_name = input_name_;
  if (spec_.opening == InputOpening::BeforeNaming) {
    open_input();
    step_->read_header(input_.get());
  }
  name_output();
  refuse_same_name();
  refuse_later_input();
  refuse_written_before();
  if (spec_.announcement != nullptr)
    print_file_line(spec_.announcement, printable_name(input_name_).c_str(),
                    shared_run.name_separator.c_str(), printable_name(output_path_).c_str());
  if (spec_.opening == InputOpening::AfterChecks) open_input();
  if (!may_write_output(output_path_, step_->common().existing, spec_.asks_before_overwrite))
    return {index_, InputOutcome::Skipped, false};
  create_output();
  step_->work(input_.get(), output_->stream());
  input_.reset();
  InputOutcome outcome = commit_output();
  return {index_, outcome, outcome == InputOutcome::Written && step_->warnings() != 0};
}

void InputCycle::open_input() {
  // A folder is refused here like any input that cannot be opened, before it could
  // read as an empty file.
  input_.reset(open_file(input_name_, "rb"));
  if (!input_) refuse_file(spec_.refusals.unopenable_input, input_name_, errno);
  note_input_stream(input_.get());
}

void InputCycle::name_output() {
  OutputName name = ::name_output(input_name_, step_->common().output_target, step_->output_rule());
  if (name.folder_error == 0) {
    output_path_ = name.path;
    return;
  }
  const Refusal& refusal = spec_.refusals.unwritable_folder;
  fail_input(refusal.consequence, unwritable_folder_line(name.folder, name.folder_error),
             [&] { report_unwritable_folder(refusal.lead, name.folder, name.folder_error); });
}

void InputCycle::refuse_same_name() {
  const Refusal& refusal = spec_.refusals.same_name;
  if (spec_.same_name_test == SameNameTest::FileOnly) {
    // Opening the output would truncate the input before it is read.
    if (!is_same_file(input_name_, output_path_)) return;
    fail_input(refusal.consequence, "input and output are the same file", [] {
      std::fprintf(stderr, "%s: input and output are the same file\n",
                   shared_run.program_name.c_str());
    });
  }
  if (!output_names_input(input_name_, output_path_)) return;
  fail_input(refusal.consequence, same_input_and_output_line(output_path_), [&] {
    report_same_input_and_output(input_name_, output_path_);
    if (refusal.pauses) wait_for_key();
  });
}

void InputCycle::refuse_later_input() {
  if (!spec_.reads_every_input) return;
  std::vector<ArgumentRole>& roles = record_->roles;
  if (roles.empty()) roles = step_->argument_roles(argc_, argv_);
  std::vector<int> later;
  for (int i = index_ + 1; i < argc_; ++i)
    if (roles[i] != ArgumentRole::Switch) later.push_back(i);
  if (!output_names_later_input(output_path_, later, argc_, argv_, &record_->argument_files))
    return;
  fail_input(spec_.refusals.later_input.consequence, output_names_later_input_line(output_path_),
             [&] { report_output_names_later_input(input_name_, output_path_); });
}

// A second input written to one name would silently replace the first one's output,
// whatever -existing says.
void InputCycle::refuse_written_before() {
  const std::string* first = record_->written.written_from(output_path_);
  if (first == nullptr) return;
  const std::string line = written_before_line(output_path_, *first);
  fail_input(Consequence::SkipInput, line, [&] { print_message_line(input_line(line)); });
}

void InputCycle::create_output() {
  // A private photo stays private, as cp keeps a file's mode; the owner may always
  // replace what a run wrote.
  int input_bits = permission_bits(input_.get());
  output_.emplace(output_path_, input_bits < 0 ? kNewFileMode : input_bits | 0600);
  if (output_->stream() == nullptr)
    refuse_file(spec_.refusals.uncreatable_output, output_path_, errno);
}

InputOutcome InputCycle::commit_output() {
  // Another run may have written the name since it was found free.
  bool skip = step_->common().existing == ExistingOutput::Skip;
  if (output_->commit(/*replace=*/!skip)) {
    // A device or a FIFO takes a stream of outputs.
    if (!output_->in_place()) record_->written.note(output_path_, input_name_);
    return InputOutcome::Written;
  }
  if (skip && errno == EEXIST) {
    print_file_line("%s: %s exists, left as it is\n", shared_run.program_name.c_str(),
                    printable_name(output_path_).c_str());
    return InputOutcome::Skipped;
  }
  const Refusal& refusal = spec_.refusals.unwritten_output;
  // The library has flushed the stream at the end of the codec's work; a failing
  // close or rename can still lose the file, so it is an error like any write error.
  if (refusal.codec_message) ERREXIT(step_->codec(), JERR_FILE_WRITE);
  refuse_file(refusal, output_path_, errno);
}

void InputCycle::refuse_file(const Refusal& refusal, const std::string& path, int error) {
  fail_input(refusal.consequence, file_failure_line(refusal.verb, path, input_name_, error),
             [&] { report_file_failure(refusal.verb, path, error, refusal.explains); });
}
