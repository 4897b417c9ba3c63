/*
 * Treats an empty target like a missing one, so derive_path_with_extension sees either nullptr or
 * a real value, never "".
 */
#include "decompressor/output_naming.h"

#include "frontend/output_files.h"

namespace decompressor {

std::optional<std::string> derive_output_path(const std::string& input, const char* target,
                                              const char* extension) {
  bool has_target = target != nullptr && target[0] != '\0';
  return derive_path_with_extension(input, has_target ? target : nullptr, extension, '\r');
}

}  // namespace decompressor
