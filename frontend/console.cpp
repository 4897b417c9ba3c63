/*
 * Builds and prints the program's console lines from the state in shared_run. start_program comes
 * first, because the message lines begin with the name it stores. Progress lines vanish under
 * quiet, while messages still print and then name their input.
 */
#include "frontend/console.h"

#include <cstdarg>
#include <cstdio>

#include "codec/progress.h"
#include "frontend/printable_text.h"

void start_program(ProgramKind kind, const char* argv0, const char* fallback) {
  shared_run.program = kind;
  shared_run.program_name = (argv0 != nullptr && argv0[0] != '\0') ? argv0 : fallback;
}

void print_file_line(const char* format, ...) {
  if (shared_run.quiet) return;
  std::va_list values;
  va_start(values, format);
  std::vfprintf(stderr, format, values);
  va_end(values);
  std::fflush(stderr);
}

// An input_index of 0 means no input is in hand, so there is no name to give.
bool messages_name_the_input() {
  return (shared_run.quiet || shared_run.keep_going) && shared_run.input_index != 0;
}

std::string input_line(const std::string& text) {
  return shared_run.program_name + ": " + printable_name(shared_run.input_name) + ": " + text;
}

void print_input_message(const std::string& text, const std::string& classic) {
  print_message_line(messages_name_the_input() ? input_line(text) : classic);
}

std::string build_date() {
  // __DATE__ is "Mmm dd yyyy", with a blank before a one-digit day.
  const char* date = __DATE__;
  return std::string(date + 7, 4) + "-" + std::string(date, 3) + "-" + std::string(date + 4, 2);
}
