// A run's arguments with every folder input that a -recurse before it opens replaced,
// in its place, by the files below it that the program reads; made before the first
// output is written, so that no output of the run becomes one of its inputs. A file
// whose name ends as the outputs of the switches before the folder end (an earlier
// run's output) is left out, with a file line, and counted as skipped.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "frontend/photo_tree.h"
#include "frontend/program_definition.h"

class BatchArguments {
 public:
  // argv as program reads it, with the folders expanded; places gets the
  // place of each file a folder stood for, by its index. A folder that holds no file
  // the program reads is said on a file line.
  BatchArguments(const ProgramDefinition& program, int argc, char** argv,
                 std::map<int, TreePlace>* places);
  BatchArguments(const BatchArguments&) = delete;
  BatchArguments& operator=(const BatchArguments&) = delete;

  int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  char** argv() { return pointers_.data(); }
  // True when folders stood for every input and held none to read.
  bool emptied() const { return emptied_; }
  // The earlier outputs left out.
  int earlier_outputs() const { return earlier_outputs_; }

 private:
  void expand_folder(const ProgramDefinition& program, int argc, char** argv, int index,
                     std::map<int, TreePlace>* places);

  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
  bool emptied_ = false;
  int earlier_outputs_ = 0;
};
