#include "frontend/input_cycle.h"

#include <cerrno>

#include "codec/progress.h"
#include "frontend/batch.h"
#include "frontend/console.h"
#include "frontend/printable_text.h"
#include "frontend/prompt.h"
#include "frontend/run_state.h"

InputResult InputCycle::run() {
  step_ = program_.make_step();
  index_ = step_->parse(argc_, argv_, last_done_);
  input_name_ = argv_[index_];
  shared_run.input_index = index_;
  shared_run.input_name = input_name_;
  auto place = record_->places.find(index_);
  if (place != record_->places.end()) place_ = &place->second;
  if (program_.opening == InputOpening::BeforeNaming) {
    open_input();
    step_->read_header(input_.get());
  }
  name_output();
  refuse_same_name();
  refuse_shared_file();
  refuse_later_input();
  refuse_written_before();
  if (program_.announcement != nullptr)
    print_file_line(program_.announcement, printable_name(input_name_).c_str(),
                    shared_run.name_separator.c_str(), printable_name(output_path_).c_str());
  if (program_.opening == InputOpening::AfterChecks) open_input();
  if (!may_write()) return result(InputOutcome::Skipped);
  create_output();
  step_->work(input_.get(), output_->stream());
  input_.reset();
  InputOutcome outcome = finish_output();
  InputResult done = result(outcome);
  done.warned = outcome == InputOutcome::Written && step_->warnings() != 0;
  return done;
}

InputResult InputCycle::result(InputOutcome outcome) const {
  return {index_, outcome, false, step_->common().in_place};
}

void InputCycle::open_input() {
  // A folder is refused here like any input that cannot be opened, before it could
  // read as an empty file.
  input_.reset(open_file(input_name_, "rb"));
  if (!input_) refuse_file(program_.refusals.unopenable_input, input_name_, errno);
  note_input_stream(input_.get());
  input_times_ = file_times(input_.get());
}

void InputCycle::name_output() {
  OutputName name = ::name_output(input_name_, step_->common().output_target,
                                  step_->output_rule(), place_);
  if (name.folder_error == 0) {
    output_path_ = name.path;
    return;
  }
  const Refusal& refusal = program_.refusals.unwritable_folder;
  fail_input(refusal.consequence, unwritable_folder_line(name.folder, name.folder_error),
             [&] { report_unwritable_folder(refusal.lead, name.folder, name.folder_error); });
}

void InputCycle::refuse_same_name() {
  // In place the output is the input, by design.
  if (step_->common().in_place) return;
  const Refusal& refusal = program_.refusals.same_name;
  if (program_.same_name_test == SameNameTest::FileOnly) {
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

// Replacing a file of several names would leave the other names on the old bytes.
void InputCycle::refuse_shared_file() {
  if (!step_->common().in_place) return;
  unsigned links = link_count(output_path_);
  if (links <= 1) return;
  const std::string line = "has " + std::to_string(links) +
                           " hard links: replacing it would split them, so it is left as it is";
  fail_input(Consequence::SkipInput, line, [&] { print_message_line(input_line(line)); });
}

void InputCycle::refuse_later_input() {
  if (!program_.reads_every_input) return;
  std::vector<ArgumentRole>& roles = record_->roles;
  if (roles.empty()) roles = program_.argument_roles(argc_, argv_);
  std::vector<int> later;
  for (int i = index_ + 1; i < argc_; ++i)
    if (is_name(roles[i])) later.push_back(i);
  if (!output_names_later_input(output_path_, later, argc_, argv_, &record_->argument_files))
    return;
  fail_input(program_.refusals.later_input.consequence, output_names_later_input_line(output_path_),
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

// In place the user has chosen to replace each input: there is nothing to ask.
bool InputCycle::may_write() const {
  if (step_->common().in_place) return true;
  return may_write_output(output_path_, step_->common().existing, program_.asks_before_overwrite);
}

void InputCycle::create_output() {
  // A private photo stays private, as cp keeps a file's mode; the owner may always
  // replace what a run wrote.
  int input_bits = permission_bits(input_.get());
  output_.emplace(output_path_, input_bits < 0 ? kNewFileMode : input_bits | 0600,
                  step_->common().in_place);
  if (output_->stream() == nullptr)
    refuse_file(program_.refusals.uncreatable_output, output_path_, errno);
}

// In place, a file whose new bytes equal its old ones is left as it was, its time
// included; the new file takes the old one's owner, group and attributes. Under
// -keeptime the output takes its input's times before it takes its name.
InputOutcome InputCycle::finish_output() {
  const CommonSwitches& common = step_->common();
  if (common.in_place && output_->flush() &&
      same_contents(output_->pending_path(), output_path_)) {
    output_->abandon();
    print_file_line("%s: %s unchanged, left as it is\n", shared_run.program_name.c_str(),
                    printable_name(input_name_).c_str());
    return InputOutcome::Unchanged;
  }
  if (common.in_place) copy_owner_and_attributes(output_path_, output_->stream());
  if (common.keep_time && input_times_ && !output_->in_place())
    set_file_times(output_->stream(), *input_times_);
  return commit_output();
}

InputOutcome InputCycle::commit_output() {
  // Another run may have written the name since it was found free.
  bool skip = step_->common().existing == ExistingOutput::Skip && !step_->common().in_place;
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
  const Refusal& refusal = program_.refusals.unwritten_output;
  // The library has flushed the stream at the end of the codec's work; a failing
  // close or rename can still lose the file, so it is an error like any write error.
  if (refusal.codec_message) ERREXIT(step_->codec(), JERR_FILE_WRITE);
  refuse_file(refusal, output_path_, errno);
}

void InputCycle::refuse_file(const Refusal& refusal, const std::string& path, int error) {
  fail_input(refusal.consequence, file_failure_line(refusal.verb, path, input_name_, error),
             [&] { report_file_failure(refusal.verb, path, error, refusal.explains); });
}

InputResult run_one_input(const ProgramDefinition& program, int argc, char** argv, int last_done,
                          BatchRecord* record) {
  shared_run.input_index = 0;
  shared_run.input_name.clear();
  InputCycle cycle(program, argc, argv, last_done, record);
  try {
    return cycle.run();
  } catch (const InputFailed&) {
    return {shared_run.input_index, InputOutcome::Failed, false, false};
  }
}
