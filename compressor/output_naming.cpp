/*
 * Derives the JPEG path for one input, and ends the run when no path can be derived.
 */
#include "compressor/output_naming.h"

#include <optional>

#include "frontend/output_files.h"
#include "frontend/run_end.h"

namespace compressor {

std::string name_compressor_output(const std::string& input, const char* target) {
  std::optional<std::string> path = derive_path_with_extension(input, target, ".jpg", '\n');
  if (!path) end_run(1);
  return *path;
}

}  // namespace compressor
