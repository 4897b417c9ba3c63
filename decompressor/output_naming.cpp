#include "decompressor/output_naming.h"

#include <cerrno>
#include <cstdio>

#include "decompressor/decompressor_switches.h"
#include "frontend/console.h"
#include "frontend/platform.h"

namespace {

// path with extension written over everything from its last '.' (a '.' in a folder
// part counts too, as in the other programs), or appended when it has none.
std::string with_extension(const std::string& path, const char* extension) {
  return path.substr(0, DSN_Analyse(path).extension_point) + extension;
}

}  // namespace

std::optional<std::string> derive_output_path(const std::string& input,
                                              const std::string& target,
                                              const char* extension) {
  if (target.empty()) return with_extension(input, extension);
  PathParts target_parts = DSN_Analyse(target);
  if (target_parts.last_char != kFolderSeparator) {
    output_is_folder = false;
    return target;
  }
  output_is_folder = true;
  std::string folder = target.substr(0, target_parts.name_start);
  if (!folder_is_writable(folder)) {
    int error = errno;
    std::fprintf(stderr, "\rCannot access output folder. Err=%d\nOut= %s\n", error,
                 folder.c_str());
    errno = error;
    FileErrorMsg();
    return std::nullopt;
  }
  PathParts input_parts = DSN_Analyse(input);
  return with_extension(folder + input.substr(input_parts.name_start), extension);
}
