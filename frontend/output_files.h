// The output checks and messages every program shares: the same-name test, the
// refusals of an output folder or of a file that cannot be opened, and the output
// name built from the input with another extension. Under -keepgoing each refusal
// is the input's failure instead: one line, and back to the next input
// (keep_going_past).
#pragma once

#include <optional>
#include <string>
#include <vector>

// True when output would overwrite input: the same text with letters A-Z folded,
// or the same existing file under another name.
bool output_names_input(const std::string& input, const std::string& output);

// Prints the SAME INPUT AND OUTPUT FILE NAMES lines for input and output.
void report_same_input_and_output(const std::string& input, const std::string& output);

// True when output names an input the run has yet to read: argv[i] for an i of
// later_inputs, by the text with letters A-Z folded or as the same existing file.
// Writing it would replace that input before its turn.
bool output_names_later_input(const std::string& output, const std::vector<int>& later_inputs,
                              int argc, char** argv);

// Prints the lines that skip input because its output names a later input.
void report_output_names_later_input(const std::string& input, const std::string& output);

// Prints "Cannot access output folder" after lead with errno and folder, then
// errno's text.
void report_unwritable_folder(char lead, const std::string& folder);

// Prints "<program>: can't <verb> <path>" and, with explain, errno's text as it was
// when the call began.
void report_file_failure(const char* verb, const std::string& path, bool explain = true);

// path with extension written over its file name's extension (name_extension_point:
// never a '.' of a folder, nor a name's leading one), or appended when it has none.
std::string with_extension(const std::string& path, const char* extension);

// The output path of input under target (the -outfile value that applies; nullptr:
// none): the input with extension, a file in the folder target (a value ending in
// '/'; sets shared_run.output_is_folder), or the target itself (clears it). Every
// path it reads counts for the long-name rule. Returns nothing after the folder
// message (lead first) when a folder target cannot be written to.
std::optional<std::string> derive_path_with_extension(const std::string& input,
                                                      const char* target, const char* extension,
                                                      char lead);
