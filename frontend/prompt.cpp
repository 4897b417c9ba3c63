#include "frontend/prompt.h"

#include <cerrno>

#include "frontend/console.h"
#include "frontend/printable_text.h"
#include "frontend/run_end.h"
#include "platform/platform.h"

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

constexpr int kNoKey = -1;  // as read_key gives at the end of input

int read_answer_key() { return shared_run.keys_are_image_data ? kNoKey : read_key(); }

}  // namespace

void note_input_stream(std::FILE* input) {
  if (is_standard_input(input)) shared_run.keys_are_image_data = true;
}

void wait_for_key() {
  const char* pause_line = variant().pause_line;
  // A script that said how to run unattended may hold standard input open forever.
  if (pause_line == nullptr || shared_run.unattended) return;
  std::fputs(pause_line, stderr);
  std::fflush(stderr);
  read_answer_key();
  std::fputs("\n", stderr);
}

void FileErrorMsg() {
  const char* text = " ";
  for (const ErrnoText& entry : kErrnoTexts) {
    if (entry.number == errno) text = entry.text;
  }
  std::fprintf(stderr, "   %s\n", text);
  if (variant().pause_after_file_error) wait_for_key();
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

bool may_write_output(const std::string& path, ExistingOutput existing, bool program_asks) {
  // Many workers cannot share one keyboard.
  if (shared_run.no_questions && existing == ExistingOutput::Ask) existing = ExistingOutput::Skip;
  bool asks = program_asks && shared_run.overwrite_policy == OverwritePolicy::Ask;
  if (existing == ExistingOutput::Replace || (existing == ExistingOutput::Ask && !asks))
    return true;
  bool wanted = existing == ExistingOutput::Ask ? confirm_overwrite(path) : !output_exists(path);
  if (!wanted && existing == ExistingOutput::Skip)
    print_file_line("%s: %s exists, left as it is\n", shared_run.program_name.c_str(),
                    printable_name(path).c_str());
  return wanted;
}
