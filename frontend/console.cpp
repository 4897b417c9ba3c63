#include "frontend/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "frontend/printable_text.h"
#include "codec/progress.h"
#include "frontend/run_end.h"

namespace {

struct ConsoleVariant {
  ProgramKind kind;
  const char* pause_line;       // nullptr where the program never pauses
  bool pause_after_file_error;  // FileErrorMsg waits for a key
};

constexpr ConsoleVariant kConsoleVariants[] = {
    {ProgramKind::Orvex, "--- press any key ---", true},
    {ProgramKind::Orvelt, nullptr, false},
    {ProgramKind::Orvane, nullptr, false},
    {ProgramKind::Pressel, "                      --- press any key ---", false},
    {ProgramKind::Spoolex, "                      --- press any key ---", false},
};

const ConsoleVariant& variant() {
  for (const ConsoleVariant& v : kConsoleVariants) {
    if (v.kind == shared_run.program) return v;
  }
  return kConsoleVariants[0];
}

struct ErrnoText {
  int number;
  const char* text;
};

// "Security Access Denied" belongs to this table too, but no error number selects it.
constexpr ErrnoText kErrnoTexts[] = {
    {ENOENT, "Path or File Not Found"},
    {EACCES, "File currently LOCKED by another task"},
    {EPERM, "BAD DISK SECTOR - Permanent Error"},
    {EBADF, "Bad File Number"},
};

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr int kNoKey = -1;  // as read_key gives at the end of input

int read_answer_key() { return shared_run.keys_are_image_data ? kNoKey : read_key(); }

}  // namespace

void start_program(ProgramKind kind, const char* argv0, const char* fallback) {
  shared_run.program = kind;
  shared_run.program_name = (argv0 != nullptr && argv0[0] != '\0') ? argv0 : fallback;
}

bool keyword_match(const char* arg, const char* keyword, int min_length) {
  int matched = 0;
  for (;;) {
    char a = *arg++;
    if (a == '\0') return matched >= min_length;
    char k = *keyword++;
    if (k == '\0') return false;
    if (fold(a) != k) return false;
    ++matched;
  }
}

PathParts DSN_Analyse(const std::string& path) {
  PathParts parts{0, path.size(), path.size(), 0};
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '.') parts.extension_point = i;
    if (path[i] == kFolderSeparator) parts.name_start = i + 1;
  }
  if (!path.empty()) parts.last_char = path.back();
  return parts;
}

void update_name_separator(const std::string& path) {
  if (path.size() > 25) shared_run.name_separator = "\n    ";
}

void print_file_line(const char* format, ...) {
  if (shared_run.quiet) return;
  std::va_list values;
  va_start(values, format);
  std::vfprintf(stderr, format, values);
  va_end(values);
  std::fflush(stderr);
}

void FileErrorMsg() {
  const char* text = " ";
  for (const ErrnoText& entry : kErrnoTexts) {
    if (entry.number == errno) text = entry.text;
  }
  std::fprintf(stderr, "   %s\n", text);
  if (variant().pause_after_file_error) wait_for_key();
}

void note_input_stream(std::FILE* input) {
  if (is_standard_input(input)) shared_run.keys_are_image_data = true;
}

void wait_for_key() {
  const char* pause_line = variant().pause_line;
  if (pause_line == nullptr) return;
  std::fputs(pause_line, stderr);
  std::fflush(stderr);
  read_answer_key();
  std::fputs("\n", stderr);
}

bool confirm_overwrite(const std::string& path) {
  // By its status, without opening it: a write-only file exists too, and a FIFO
  // would wait for a writer.
  if (!output_exists(path)) return true;
  for (;;) {
    std::fprintf(stderr, "\rOutput File: %s%s already exists, overwrite it? [y/n/a/e] ",
                 printable_name(path).c_str(), shared_run.name_separator.c_str());
    std::fflush(stderr);
    int key = read_answer_key();
    std::fputs("\n", stderr);
    switch (key) {
      case 'y':
      case 'Y':
        return true;
      case 'n':
      case 'N':
        return false;
      case 'a':
      case 'A':
        shared_run.overwrite_policy = OverwritePolicy::OverwriteAll;
        return true;
      case 'e':
      case 'E':
      case 3:   // Ctrl+C
      case kNoKey:  // no console to answer from: asking again would never end
        end_run(1);
      default:
        std::fprintf(stderr, "\nKeycode=%d\n", key);
    }
  }
}

bool may_write_output(const std::string& path, bool program_asks) {
  ExistingOutput choice = shared_run.existing;
  bool asks = program_asks && shared_run.overwrite_policy == OverwritePolicy::Ask;
  if (choice == ExistingOutput::Replace || (choice == ExistingOutput::Ask && !asks)) return true;
  bool wanted = choice == ExistingOutput::Ask ? confirm_overwrite(path) : !output_exists(path);
  if (wanted) return true;
  if (choice == ExistingOutput::Skip)
    print_file_line("%s: %s exists, left as it is\n", shared_run.program_name.c_str(),
                    printable_name(path).c_str());
  shared_run.input_outcome = InputOutcome::Skipped;
  return false;
}

bool same_text_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string build_date() {
  // __DATE__ is "Mmm dd yyyy", with a blank before a one-digit day.
  const char* date = __DATE__;
  return std::string(date + 7, 4) + "-" + std::string(date, 3) + "-" + std::string(date + 4, 2);
}
