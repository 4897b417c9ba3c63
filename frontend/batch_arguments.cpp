/*
 * Rebuilds the command line as a new list of strings, putting the files found below a folder where
 * the folder's name stood. The constructor copies every other argument unchanged and hands each
 * folder to expand_folder, which drops names that end like this run's outputs and records the
 * place of the rest. Roles and switches are looked up by index in the original argv, while places
 * is keyed by index in the new list.
 */
#include "frontend/batch_arguments.h"

#include "frontend/console.h"
#include "frontend/file_names.h"
#include "frontend/printable_text.h"
#include "frontend/switch_probe.h"
#include "platform/platform.h"

namespace {

// The suffix the switches before argv[index] give an output's name; nullptr when the
// name keeps its own (-tail OFF, -inplace).
const char* suffix_before(const ProgramDefinition& program, int argc, char** argv, int index) {
  ProbedSwitches probed = probe_switches(program, argc, argv, index);
  return probed.common.in_place ? nullptr : probed.rule.suffix;
}

// Ignores case, and a null or empty suffix matches nothing. The name must be longer than the
// suffix: "a-t.jpg" ends with "-t.jpg", but "-t.jpg" alone does not count.
bool ends_with(const std::string& name, const char* suffix) {
  const std::string ending = suffix != nullptr ? suffix : "";
  return !ending.empty() && name.size() > ending.size() &&
         same_text_ignoring_case(name.substr(name.size() - ending.size()), ending);
}

}  // namespace

BatchArguments::BatchArguments(const ProgramDefinition& program, int argc, char** argv,
                               std::map<int, TreePlace>* places) {
  std::vector<ArgumentRole> roles = program.argument_roles(argc, argv);
  bool named = false, expanded_any = false;
  for (int i = 0; i < argc; ++i) {
    if (roles[i] != ArgumentRole::RecursedName || !names_folder_itself(argv[i])) {
      named = named || is_name(roles[i]);
      strings_.emplace_back(argv[i]);
      continue;
    }
    expanded_any = true;
    std::size_t before = strings_.size();
    expand_folder(program, argc, argv, i, places);
    named = named || strings_.size() > before;
  }
  // Stays false when no folder was expanded, even if the command line names no input at all.
  emptied_ = expanded_any && !named;
  // Pointers are taken only once strings_ has stopped growing, since a reallocation would move the
  // strings and leave earlier pointers dangling. The closing null matches argv's convention and is
  // the one entry argc() subtracts.
  for (std::string& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

void BatchArguments::expand_folder(const ProgramDefinition& program, int argc, char** argv, int index,
                                   std::map<int, TreePlace>* places) {
  std::vector<std::string> files = walk_photo_tree(argv[index], program.tree_extensions);
  const char* suffix = files.empty() ? nullptr : suffix_before(program, argc, argv, index);
  std::size_t taken = 0;
  for (std::string& file : files) {
    if (ends_with(file, suffix)) {
      print_file_line("%s: %s is an output of these switches, left as it is\n",
                      shared_run.program_name.c_str(), printable_name(file).c_str());
      ++earlier_outputs_;
      continue;
    }
    // The current size is the index the file is about to get, so this must come before the
    // push_back, which also empties file by moving it.
    places->emplace(static_cast<int>(strings_.size()), place_below(argv[index], file));
    strings_.push_back(std::move(file));
    ++taken;
  }
  if (taken == 0 && earlier_outputs_ == 0)
    print_file_line("%s: %s holds no file to read\n", shared_run.program_name.c_str(),
                    printable_name(argv[index]).c_str());
}
