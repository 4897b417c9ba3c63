/*
 * Finds where a file name's extension starts by comparing the positions of the last dot and the
 * last folder separator.
 */
#include "frontend/name_extension.h"

#include "platform/platform.h"

std::size_t name_extension_point(const std::string& path) {
  std::size_t separator = path.rfind(kFolderSeparator);
  std::size_t name_start = separator == std::string::npos ? 0 : separator + 1;
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= name_start) return path.size();
  return dot;
}
