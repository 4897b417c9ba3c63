// A run's inputs spread over worker processes (-jobs N). Every input keeps the
// switches before it, so the outputs are those of the same run without -jobs. The
// parent names every output before the first worker starts: an input whose output
// names the output of an earlier one, or an earlier input, waits for that one's
// outcome, so that one output name is written once and no input is replaced before
// its turn. Inputs are handed out in order as workers become free. Workers ask no
// question (an existing output is left unless -existing replace), show no percent and
// write each message as one line; on a terminal one line counts what is done.
#pragma once

#include "frontend/input_cycle.h"
#include "frontend/input_tally.h"
#include "frontend/program_definition.h"

// Runs every input of argv on up to workers processes, counting each in tally. False
// when a worker's fatal error (without -keepgoing) stopped the run: the inputs in hand
// were finished and no new one was started.
bool run_in_workers(const ProgramDefinition& program, int argc, char** argv, BatchRecord* record,
                    unsigned workers, InputTally* tally);
