// Output naming: the path a decoded input is written to.
#pragma once

#include <optional>
#include <string>

namespace decompressor {

// The output path of input under target (the -outfile value that applies; nullptr
// or empty: none): the input name with extension, a file in the folder target (a
// value ending in '/'; sets shared_run.output_is_folder), or the value itself
// (clears it). Returns nothing after printing the folder message when a folder
// target cannot be written to.
std::optional<std::string> derive_output_path(const std::string& input, const char* target,
                                              const char* extension);

}  // namespace decompressor
