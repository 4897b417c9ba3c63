#include "compressor/output_naming.h"

#include <optional>

#include "compressor/compressor_switches.h"
#include "frontend/output_files.h"
#include "frontend/run_end.h"

std::string name_compressor_output(const std::string& input) {
  const char* target = compressor_run.output_name ? compressor_run.output_name->c_str() : nullptr;
  std::optional<std::string> path = derive_path_with_extension(input, target, ".jpg", '\n');
  if (!path) end_run(1);
  compressor_run.output_name = *path;
  return *path;
}
