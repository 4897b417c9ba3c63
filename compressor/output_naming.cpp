#include "compressor/output_naming.h"

#include <cerrno>
#include <cstdio>

#include "compressor/compressor_switches.h"
#include "frontend/console.h"
#include "frontend/platform.h"
#include "frontend/run_end.h"

namespace {

constexpr const char* kJpegExtension = ".jpg";

// Writes the extension over everything from the path's last '.' on (a '.' in a
// folder name counts too), or appends it when there is none.
std::string with_jpeg_extension(std::string path) {
  path.resize(DSN_Analyse(path).extension_point);
  return path + kJpegExtension;
}

[[noreturn]] void refuse_folder(const std::string& folder) {
  int error = errno;
  std::fprintf(stderr, "\nCannot access output folder. Err=%d\nOut= %s\n", error, folder.c_str());
  errno = error;
  FileErrorMsg();
  end_run(1);
}

// The folder text is tested exactly as typed.
std::string in_folder(const std::string& folder, const std::string& input) {
  if (!folder_is_writable(folder)) refuse_folder(folder);
  std::string name = input.substr(DSN_Analyse(input).name_start);
  return with_jpeg_extension(folder + name);
}

}  // namespace

std::string name_compressor_output(const std::string& input) {
  std::string path;
  if (!compressor_run.output_name) {
    path = with_jpeg_extension(input);
  } else {
    const std::string& target = *compressor_run.output_name;
    PathParts target_parts = DSN_Analyse(target);
    compressor_run.output_is_folder = target_parts.last_char == kFolderSeparator;
    path = compressor_run.output_is_folder
               ? in_folder(target.substr(0, target_parts.name_start), input)
               : target;
  }
  compressor_run.output_name = path;
  return path;
}

bool names_the_input(const std::string& input, const std::string& output) {
  return same_text_ignoring_case(input, output) || is_same_file(input, output);
}
