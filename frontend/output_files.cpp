#include "frontend/output_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/batch.h"
#include "frontend/console.h"
#include "frontend/name_extension.h"
#include "platform/platform.h"
#include "frontend/printable_text.h"

bool output_names_input(const std::string& input, const std::string& output) {
  // Two spellings of one file pass the text test; opening the output would then
  // truncate the input before it is read.
  return same_text_ignoring_case(input, output) || is_same_file(input, output);
}

namespace {

// A refusal of input's output: its two lines, then the two names.
void report_refused_pair(const char* lines, const std::string& input, const std::string& output) {
  // The carriage return puts the message at the start of the terminal's current line.
  std::fprintf(stderr, "\r%s In= %s\nOut= %s\n", lines, printable_name(input).c_str(),
               printable_name(output).c_str());
}

}  // namespace

void report_same_input_and_output(const std::string& input, const std::string& output) {
  keep_going_past("output " + printable_name(output) + " names the input itself");
  report_refused_pair(
      "SAME INPUT AND OUTPUT FILE NAMES.\n"
      "File or folder names or extension need to be different\n",
      input, output);
}

bool output_names_later_input(const std::string& output, const std::vector<int>& later_inputs,
                              int argc, char** argv) {
  // Filled on the first call and reused for the rest of the run, so each argument is looked up
  // once and not again for every output. Entry i belongs to argv[i] and is empty where no such
  // file existed.
  std::vector<std::optional<FileIdentity>>& files = shared_run.argument_files;
  if (files.empty()) {
    for (int i = 0; i < argc; ++i) files.push_back(file_identity(argv[i]));
  }
  std::optional<FileIdentity> output_file = file_identity(output);
  for (int i : later_inputs) {
    if (same_text_ignoring_case(argv[i], output)) return true;
    // output_file is tested first because two empty optionals compare equal: an output that does
    // not exist yet would otherwise match an input that is missing.
    if (output_file && i < static_cast<int>(files.size()) && files[i] == output_file) return true;
  }
  return false;
}

void report_output_names_later_input(const std::string& input, const std::string& output) {
  keep_going_past("output " + printable_name(output) + " names a later input");
  report_refused_pair(
      "OUTPUT FILE NAMES A LATER INPUT FILE.\n"
      "This input is skipped, so that the later one is not overwritten\n",
      input, output);
}

void report_unwritable_folder(char lead, const std::string& folder) {
  // Saved at once, since the calls below may change errno; it is put back for FileErrorMsg.
  int error = errno;
  keep_going_past("can't write to the output folder " + printable_name(folder) + ": " +
                  std::strerror(error));
  std::fprintf(stderr, "%cCannot access output folder. Err=%d\nOut= %s\n", lead, error,
               printable_name(folder).c_str());
  errno = error;
  FileErrorMsg();
}

void report_file_failure(const char* verb, const std::string& path, bool explain) {
  int error = errno;
  // The input is the line's own name already.
  const std::string named = path == shared_run.input_name ? "" : " " + printable_name(path);
  keep_going_past(std::string("can't ") + verb + named + ": " + std::strerror(error));
  std::fprintf(stderr, "%s: can't %s %s\n", shared_run.program_name.c_str(), verb,
               printable_name(path).c_str());
  errno = error;
  if (explain) FileErrorMsg();
}

// The extension brings its own '.': "in/a.bmp" with ".jpg" gives "in/a.jpg".
std::string with_extension(const std::string& path, const char* extension) {
  return path.substr(0, name_extension_point(path)) + extension;
}

std::optional<std::string> derive_path_with_extension(const std::string& input,
                                                      const char* target, const char* extension,
                                                      char lead) {
  // Without a target the output lands beside the input, and shared_run.output_is_folder keeps the
  // value it had.
  if (target == nullptr) {
    update_name_separator(input);
    return with_extension(input, extension);
  }
  const std::string target_path = target;
  update_name_separator(target_path);
  PathParts target_parts = DSN_Analyse(target_path);
  shared_run.output_is_folder = target_parts.last_char == kFolderSeparator;
  // A file target is used as given, so extension plays no part in its name.
  if (!shared_run.output_is_folder) return target_path;
  // The folder text is tested exactly as typed.
  std::string folder = target_path.substr(0, target_parts.name_start);
  if (!folder_is_writable(folder)) {
    // The report reads the errno that the folder test has just set, so no other call may come
    // between them.
    report_unwritable_folder(lead, folder);
    return std::nullopt;
  }
  update_name_separator(input);
  // Only the input's file name is carried over: folder "out/" and input "in/a.bmp" make
  // "out/a.bmp", which becomes "out/a.jpg" when extension is ".jpg".
  const std::string path = folder + input.substr(DSN_Analyse(input).name_start);
  update_name_separator(path);
  return with_extension(path, extension);
}
