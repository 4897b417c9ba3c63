#include "frontend/output_naming.h"

#include <cerrno>

#include "frontend/file_names.h"
#include "platform/platform.h"

namespace {

std::string with_suffix(const std::string& path, const char* suffix) {
  return suffix == nullptr ? path : with_extension(path, suffix);
}

// Makes the folders of place below folder, each like the one it mirrors; errno of the
// first that cannot be made, 0 when none fails.
int make_tree_folders(const std::string& folder, const TreePlace& place) {
  for (std::size_t end = place.relative.find(kFolderSeparator); end != std::string::npos;
       end = place.relative.find(kFolderSeparator, end + 1)) {
    const std::string part = place.relative.substr(0, end + 1);
    if (!make_folder_like(folder + part, place.root + part)) return errno;
  }
  return 0;
}

// The folder text is tested exactly as typed.
OutputName name_in_folder(const std::string& input, std::string folder, const OutputRule& rule,
                          const TreePlace* place) {
  if (!folder_is_writable(folder)) return {"", folder, errno};
  if (place != nullptr) {
    if (int error = make_tree_folders(folder, *place)) return {"", folder + place->relative, error};
    folder += place->relative;
  }
  std::size_t name_start =
      rule.input_read_in_folder ? DSN_Analyse(input).name_start : split_path(input).name_start;
  const std::string path = folder + input.substr(name_start);
  DSN_Analyse(path);
  return {with_suffix(path, rule.suffix_in_folder ? rule.suffix : nullptr), folder, 0};
}

}  // namespace

OutputName name_output(const std::string& input, const char* target, const OutputRule& rule,
                       const TreePlace* place) {
  // A link stays: the file it names is what the run replaces.
  if (rule.replaces_input) return {resolved_path(input), "", 0};
  if (rule.named_output != nullptr) return {rule.named_output, "", 0};
  if (target != nullptr && rule.empty_target_is_none && target[0] == '\0') target = nullptr;
  if (target == nullptr) {
    DSN_Analyse(input);
    return {with_suffix(input, rule.suffix), "", 0};
  }
  const std::string target_path = target;
  PathParts target_parts = DSN_Analyse(target_path);
  if (target_parts.last_char != kFolderSeparator) return {target_path, "", 0};
  return name_in_folder(input, target_path.substr(0, target_parts.name_start), rule, place);
}
