#include "frontend/switch_probe.h"

#include <memory>

#include "frontend/run_state.h"

ProbedSwitches probe_switches(const ProgramDefinition& program, int argc, char** argv, int index) {
  SharedRunState before = shared_run;
  shared_run.banner_shown = true;  // the first cycle shows it
  shared_run.quiet = true;         // nothing of the probe on the console
  ProbedSwitches probed;
  {
    std::unique_ptr<CodecStep> step = program.make_step();
    step->parse(argc, argv, index - 1);
    probed = {step->common(), step->output_rule()};
  }
  shared_run = before;
  return probed;
}
