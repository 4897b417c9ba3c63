// Output paths of the compressor: the input name with ".jpg", or the -outfile target.
#pragma once

#include <string>

namespace compressor {

// The output path for input under target (the -outfile value in force; nullptr:
// none): a file target as given; a folder target (ending in '/') with the input's
// name; else the input itself; ".jpg" replaces the extension where the name is
// derived. Sets or clears shared_run.output_is_folder. An unwritable folder ends
// the run with status 1.
std::string name_compressor_output(const std::string& input, const char* target);

}  // namespace compressor
