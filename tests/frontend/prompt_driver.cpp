// Runs the console's key routines for end-to-end tests of the pause and the
// overwrite prompt, and reports each result on standard output.
//
//   prompt_driver PROGRAM ACTION...
//   PROGRAM: orvex, orvelt, pressel or spoolex (which console variant)
//   key           read_key(): the code, then " raw" when the terminal mode
//                 differs from before the read
//   wait          wait_for_key(), then "waited"
//   confirm:PATH  as a batch driver asks: "PATH write" or "PATH skip", or
//                 "PATH write, not asked" once the policy is OverwriteAll
//   hold:PATH     opens PATH for reading and keeps it open, as a driver keeps
//                 its input open during the prompt
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/console.h"
#include "frontend/prompt.h"
#include "platform/platform.h"

namespace {

struct ProgramWord {
  const char* word;
  ProgramKind kind;
};
constexpr ProgramWord kPrograms[] = {
    {"orvex", ProgramKind::Orvex},
    {"orvelt", ProgramKind::Orvelt},
    {"pressel", ProgramKind::Pressel},
    {"spoolex", ProgramKind::Spoolex},
};

bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);  // the run may end by a signal at the next key
}

void key_action() {
  termios before{}, after{};
  bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &before) == 0;
  int code = read_key();
  bool changed = terminal && (::tcgetattr(STDIN_FILENO, &after) != 0 || !same_mode(before, after));
  report(std::to_string(code) + (changed ? " raw" : ""));
}

void confirm_action(const std::string& path) {
  if (shared_run.overwrite_policy == OverwritePolicy::OverwriteAll) {
    report(path + " write, not asked");
    return;
  }
  report(path + (confirm_overwrite(path) ? " write" : " skip"));
}

// Files held open for the rest of the run.
std::vector<std::FILE*> held_files;

bool starts_with(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  ArgumentList args(argc, argv);
  if (args.argc() < 2) {
    std::fprintf(stderr, "usage: prompt_driver PROGRAM ACTION...\n");
    return 2;
  }
  const ProgramWord* program = nullptr;
  for (const ProgramWord& p : kPrograms) {
    if (std::strcmp(p.word, args.argv()[1]) == 0) program = &p;
  }
  if (program == nullptr) {
    std::fprintf(stderr, "prompt_driver: unknown program %s\n", args.argv()[1]);
    return 2;
  }
  start_program(program->kind, program->word, program->word);
  for (int i = 2; i < args.argc(); ++i) {
    std::string action = args.argv()[i];
    if (action == "key") {
      key_action();
    } else if (action == "wait") {
      wait_for_key();
      report("waited");
    } else if (starts_with(action, "confirm:")) {
      confirm_action(action.substr(8));
    } else if (starts_with(action, "hold:")) {
      std::FILE* file = std::fopen(action.substr(5).c_str(), "rb");
      if (file == nullptr) report("hold failed");
      held_files.push_back(file);
    } else {
      std::fprintf(stderr, "prompt_driver: unknown action %s\n", action.c_str());
      return 2;
    }
  }
  return 0;
}
