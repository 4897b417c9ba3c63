#include "decompressor/output_naming.h"

#include "frontend/output_files.h"

std::optional<std::string> derive_output_path(const std::string& input,
                                              const std::string& target,
                                              const char* extension) {
  return derive_path_with_extension(input, target.empty() ? nullptr : target.c_str(), extension,
                                    '\r');
}
