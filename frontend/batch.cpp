#include "frontend/batch.h"

#include "frontend/printable_text.h"
#include "codec/progress.h"

namespace {

// What jpeg_std_error installs: print the message, destroy the object, exit.
void (*library_error_exit)(j_common_ptr cinfo) = nullptr;

void leave_input_on_library_error(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  keep_going_past(text);
  (*library_error_exit)(cinfo);
}

}  // namespace

void begin_input(int index, const std::string& name) {
  shared_run.input_index = index;
  shared_run.input_name = name;
}

void keep_going_past(const std::string& message) {
  if (!shared_run.keep_going || shared_run.input_index == 0) return;
  print_message_line(shared_run.program_name + ": " + printable_name(shared_run.input_name) +
                     ": " + message);
  throw InputFailed{};
}

jpeg_error_mgr* program_error_manager(jpeg_error_mgr* manager) {
  jpeg_std_error(manager);
  library_error_exit = manager->error_exit;
  manager->error_exit = leave_input_on_library_error;
  manager->output_message = print_library_message;
  return manager;
}

void start_input() {
  shared_run.input_index = 0;
  shared_run.input_name.clear();
  shared_run.input_outcome = InputOutcome::Failed;
}

void count_input() {
  if (shared_run.input_index == 0) return;
  InputTally& tally = shared_run.tally;
  switch (shared_run.input_outcome) {
    case InputOutcome::Written:
      ++tally.written;
      break;
    case InputOutcome::Skipped:
      ++tally.skipped;
      break;
    case InputOutcome::Failed:
      ++tally.failed;
      shared_run.fell_short = true;
      break;
  }
}

int end_of_batch() {
  if (shared_run.keep_going) {
    const InputTally& tally = shared_run.tally;
    print_message_line(shared_run.program_name + ": " + std::to_string(tally.written) +
                       " written, " + std::to_string(tally.skipped) + " skipped, " +
                       std::to_string(tally.failed) + " failed");
  }
  return shared_run.status_at_end();
}
