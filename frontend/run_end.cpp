/*
 * Ends the run through a replaceable hook, with std::exit as the fallback.
 */
#include "frontend/run_end.h"

#include <cstdlib>

namespace {

RunEndHook run_end_hook = nullptr;

}  // namespace

void end_run(int status) {
  if (run_end_hook != nullptr) run_end_hook(status);
  std::exit(status);
}

void set_run_end_hook(RunEndHook hook) { run_end_hook = hook; }
