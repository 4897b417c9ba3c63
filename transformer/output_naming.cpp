/*
 * Works out where a transformed file goes, refuses a result that names the input, and prints the
 * line announcing the file. derive_output_path comes first, as the other two functions take its
 * result. Bad folders and name clashes end the run here instead of returning an error.
 */
#include "transformer/output_naming.h"

#include <cstdio>

#include "frontend/console.h"
#include "frontend/output_files.h"
#include "platform/platform.h"
#include "codec/progress.h"
#include "frontend/printable_text.h"
#include "frontend/run_end.h"

namespace transformer {

namespace {

// The tail a name gets: "default" stands for the suffix the switches inferred.
const char* resolve_tail(const char* tail, const char* default_suffix) {
  // The null test must come first, because the comparison reads the text.
  if (tail == nullptr || same_text_ignoring_case(tail, "default")) return default_suffix;
  return tail;
}

// path with tail over its file name's extension (or at its end); "OFF" keeps the
// path as it is.
std::string with_tail(const std::string& path, const char* tail) {
  // With no -outfile, "OFF" yields the input's own path, which refuse_same_input_and_output then
  // catches.
  if (same_text_ignoring_case(tail, "OFF")) return path;
  return with_extension(path, tail);
}

// What follows the input's last folder separator.
std::string file_name_part(const std::string& input) {
  // "in/a.jpg" gives "a.jpg"; a name without a separator is returned whole.
  std::size_t separator = input.rfind(kFolderSeparator);
  return separator == std::string::npos ? input : input.substr(separator + 1);
}

void require_writable_folder(const std::string& folder) {
  if (folder_is_writable(folder)) return;
  report_unwritable_folder('\n', folder);
  end_run(1);
}

std::string path_in_folder(const std::string& folder, const std::string& input,
                           const TransformerSwitches& switches) {
  shared_run.output_is_folder = true;
  // Checked before any name is built, so a bad folder ends the run at once.
  require_writable_folder(folder);
  const std::string path = folder + file_name_part(input);
  update_name_separator(path);
  // Without a tail the input's name is kept and the default suffix is not used: "out/" and
  // "in/a.jpg" give "out/a.jpg", or "out/a_x.jpg" with the tail "_x.jpg".
  if (switches.tail == nullptr) return path;
  return with_tail(path, resolve_tail(switches.tail, switches.default_suffix));
}

}  // namespace

std::string derive_output_path(const std::string& input, const char* target,
                               const TransformerSwitches& switches) {
  if (target != nullptr) {
    const std::string target_path = target;
    update_name_separator(target_path);
    if (DSN_Analyse(target_path).last_char == kFolderSeparator)
      return path_in_folder(target_path, input, switches);
    // A file target is taken whole, so tail and suffix play no part.
    shared_run.output_is_folder = false;
    return target_path;
  }
  update_name_separator(input);
  return with_tail(input, resolve_tail(switches.tail, switches.default_suffix));
}

void refuse_same_input_and_output(const std::string& input, const std::string& output) {
  if (!output_names_input(input, output)) return;
  report_same_input_and_output(input, output);
  // The pause follows the report, so the message can be read before the run ends.
  wait_for_key();
  end_run(1);
}

void announce_transform(const std::string& input, const std::string& output) {
  print_file_line("\rTransforming %s%s => %s\n", printable_name(input).c_str(),
                  shared_run.name_separator.c_str(), printable_name(output).c_str());
}

}  // namespace transformer
