/*
 * Decides whether writing an output would overwrite an input or an earlier output of the run, and
 * words the refusals. The checks compare names first and file identities second, which catches two
 * spellings of one file. Two stores carry knowledge from one input to the next: the caller's
 * ArgumentFiles, filled on first use, and WrittenOutputs, which note extends after an output is
 * written. For each refusal, a *_line function returns text for a one-line report and a report_*
 * function writes the longer form to stderr.
 */
#include "frontend/output_checks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/file_names.h"
#include "frontend/printable_text.h"
#include "frontend/prompt.h"
#include "frontend/run_state.h"

bool output_names_input(const std::string& input, const std::string& output) {
  // Two spellings of one file pass the text test; opening the output would then
  // truncate the input before it is read.
  return same_text_ignoring_case(input, output) || is_same_file(input, output);
}

bool output_names_later_input(const std::string& output, const std::vector<int>& later_inputs,
                              int argc, char** argv, ArgumentFiles* files) {
  if (files->empty()) {
    // Every argument gets a slot, switches and argv[0] included, so that an index into files is
    // also an index into argv.
    for (int i = 0; i < argc; ++i) files->push_back(file_identity(argv[i]));
  }
  // Read afresh on each call, unlike the arguments' identities, because the run itself may have
  // created the file since.
  std::optional<FileIdentity> output_file = file_identity(output);
  for (int i : later_inputs) {
    if (same_text_ignoring_case(argv[i], output)) return true;
    // output_file is tested first because two empty optionals compare equal: without that test, an
    // output that has no identity would match any later input that has none.
    if (output_file && i < static_cast<int>(files->size()) && (*files)[i] == output_file)
      return true;
  }
  return false;
}

void WrittenOutputs::note(const std::string& output, const std::string& input) {
  // emplace keeps an entry that is already there, so a name noted twice still reports its first
  // input.
  by_name_.emplace(output, input);
  // The identity is looked up now, so note has to be called once the output stands under its final
  // name.
  std::optional<FileIdentity> file = file_identity(output);
  if (file) by_file_.emplace(std::make_pair(file->device, file->inode), input);
}

const std::string* WrittenOutputs::written_from(const std::string& output) const {
  auto named = by_name_.find(output);
  // The pointer leads into the map; std::map does not move its elements, so later calls of note
  // leave it valid.
  if (named != by_name_.end()) return &named->second;
  std::optional<FileIdentity> file = file_identity(output);
  if (!file) return nullptr;
  auto same = by_file_.find(std::make_pair(file->device, file->inode));
  return same != by_file_.end() ? &same->second : nullptr;
}

std::string written_before_line(const std::string& output, const std::string& first) {
  return printable_name(output) + " was written from " + printable_name(first) + " in this run";
}

namespace {

// A refusal of input's output: its two lines, then the two names.
void report_refused_pair(const char* lines, const std::string& input, const std::string& output) {
  // The carriage return moves to the start of the line, over any progress text standing there.
  std::fprintf(stderr, "\r%s In= %s\nOut= %s\n", lines, printable_name(input).c_str(),
               printable_name(output).c_str());
}

}  // namespace

std::string same_input_and_output_line(const std::string& output) {
  return "output " + printable_name(output) + " names the input itself";
}

void report_same_input_and_output(const std::string& input, const std::string& output) {
  report_refused_pair(
      "SAME INPUT AND OUTPUT FILE NAMES.\n"
      "File or folder names or extension need to be different\n",
      input, output);
}

std::string output_names_later_input_line(const std::string& output) {
  return "output " + printable_name(output) + " names a later input";
}

void report_output_names_later_input(const std::string& input, const std::string& output) {
  report_refused_pair(
      "OUTPUT FILE NAMES A LATER INPUT FILE.\n"
      "This input is skipped, so that the later one is not overwritten\n",
      input, output);
}

std::string unwritable_folder_line(const std::string& folder, int error) {
  return "can't write to the output folder " + printable_name(folder) + ": " +
         std::strerror(error);
}

void report_unwritable_folder(char lead, const std::string& folder, int error) {
  std::fprintf(stderr, "%cCannot access output folder. Err=%d\nOut= %s\n", lead, error,
               printable_name(folder).c_str());
  // FileErrorMsg takes no argument, so the error is handed over in errno, set only after fprintf,
  // which may change it.
  errno = error;
  FileErrorMsg();
}

std::string file_failure_line(const char* verb, const std::string& path,
                              const std::string& input, int error) {
  // The input is the line's own name already.
  const std::string named = path == input ? "" : " " + printable_name(path);
  // For input "a.jpg" and verb "open", path "b.jpg" gives "can't open b.jpg: " and the error's
  // text, while path "a.jpg" gives "can't open: " and the text.
  return std::string("can't ") + verb + named + ": " + std::strerror(error);
}

void report_file_failure(const char* verb, const std::string& path, int error, bool explain) {
  std::fprintf(stderr, "%s: can't %s %s\n", shared_run.program_name.c_str(), verb,
               printable_name(path).c_str());
  // Restored even when explain is false, so errno holds this error after the print.
  errno = error;
  if (explain) FileErrorMsg();
}
