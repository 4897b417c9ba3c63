// The inputs of a run, one cycle each: the input in hand, what became of it, and
// -keepgoing's way from a failed input to the next one. A failure under -keepgoing
// is reported on one line and thrown as InputFailed; the destructors it passes close
// the input, abandon the pending output and destroy the codec objects, and the
// program's loop goes on with the next input.
#pragma once

#include <string>

#include "codec/jpeg.h"
#include "frontend/run_state.h"

// Thrown to leave the cycle of an input whose failure has been reported.
struct InputFailed {};

// The cycle works on argv[index], named name, from here on.
void begin_input(int index, const std::string& name);

// Under -keepgoing with an input in hand: prints "<program>: <input>: <message>" on a
// line of its own and throws InputFailed. Otherwise returns, and the caller reports
// the failure and ends the run or skips the input as it always has.
void keep_going_past(const std::string& message);

// A standard error manager in manager whose messages go through
// print_library_message and whose fatal errors go through keep_going_past with the
// library's text, or else to the library's own error_exit (its message, then the
// end of the run with status 1). Returns manager, for the object's err.
jpeg_error_mgr* program_error_manager(jpeg_error_mgr* manager);

// For run_input: no input in hand; then the count of what became of it.
void start_input();
void count_input();

// Runs cycle(last_done), the work on the next input, which returns that input's
// index; after an InputFailed the index is the failed input's. Either way the
// input's outcome is counted.
template <typename Cycle>
int run_input(int last_done, Cycle&& cycle) {
  start_input();
  int index = 0;
  try {
    index = cycle(last_done);
  } catch (const InputFailed&) {
    index = shared_run.input_index;
  }
  count_input();
  return index;
}

// The status of a run that reached its end (status_at_end), after the line
// "<program>: N written, N skipped, N failed" when -keepgoing was given, quiet or not.
int end_of_batch();
