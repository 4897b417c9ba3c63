// What the switches before one input choose, read without touching the run: for the
// decisions the batch makes before the first cycle (the suffix of a tree's earlier
// outputs, the number of workers, every output's name for the workers).
#pragma once

#include <string>

#include "frontend/program_definition.h"

struct ProbedSwitches {
  CommonSwitches common;
  OutputRule rule;
};

// The parse of the input at argv[index], as its cycle will make it, with the run's
// state put back afterwards (no banner, nothing on the console). A command-line error
// ends the run as the cycle's parse would.
ProbedSwitches probe_switches(const ProgramDefinition& program, int argc, char** argv, int index);
