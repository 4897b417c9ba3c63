// The checks an output's name must pass before anything is written, and the
// messages of every refusal of an input: the same-name and later-input tests, an
// output folder that cannot be written to, a file that cannot be opened. Each
// refusal has the program's own lines (report_*) and the one line -keepgoing gives
// it (*_line, after "<program>: <input>: ").
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

// True when output would overwrite input: the same text with letters A-Z folded,
// or the same existing file under another name.
bool output_names_input(const std::string& input, const std::string& output);

// The files a command line's arguments name, by index; read once, at the first
// output check, so that a batch of thousands is not read again for every output.
using ArgumentFiles = std::vector<std::optional<FileIdentity>>;

// True when output names an input the run has yet to read: argv[i] for an i of
// later_inputs, by the text with letters A-Z folded or as the same existing file.
// Writing it would replace that input before its turn.
bool output_names_later_input(const std::string& output, const std::vector<int>& later_inputs,
                              int argc, char** argv, ArgumentFiles* files);

// The outputs a run has written, by their names and by the files they became, each
// with the input it was written from: one output name is written once in a run.
class WrittenOutputs {
 public:
  // Notes that output, a file now, was written from input.
  void note(const std::string& output, const std::string& input);
  // The input that an earlier output of the run named output, or the same file, was
  // written from; nullptr when there is none.
  const std::string* written_from(const std::string& output) const;

 private:
  std::map<std::string, std::string> by_name_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> by_file_;
};

// "<output> was written from <first> in this run".
std::string written_before_line(const std::string& output, const std::string& first);

std::string same_input_and_output_line(const std::string& output);
void report_same_input_and_output(const std::string& input, const std::string& output);

std::string output_names_later_input_line(const std::string& output);
void report_output_names_later_input(const std::string& input, const std::string& output);

std::string unwritable_folder_line(const std::string& folder, int error);
// "Cannot access output folder" after lead with error and folder, then error's text.
void report_unwritable_folder(char lead, const std::string& folder, int error);

// "can't <verb> <path>: <error's text>", the path left out where it is input.
std::string file_failure_line(const char* verb, const std::string& path,
                              const std::string& input, int error);
// "<program>: can't <verb> <path>" and, with explain, error's text.
void report_file_failure(const char* verb, const std::string& path, int error, bool explain);
