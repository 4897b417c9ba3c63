/*
 * Records the switches that affect how the output is coded as they are parsed and, when asked
 * afterwards, ends the run if -smallest was combined with another of them.
 */
#include "transformer/coding_switches.h"

#include <cstdio>

#include "frontend/switch_handlers.h"

namespace transformer {

bool request_smallest(Context& context, const Row&, const char*) {
  context.program->smallest = true;
  return true;
}

bool skip_optimization(Context& context, const Row& row, const char* value) {
  context.program->nooptimize = true;
  return skip_optimized_coding(context, row, value);
}

// Tests recorded flags, so the order of the switches makes no difference.
void refuse_conflicting_coding(const Build& build, const TransformerSwitches& switches) {
  if (!switches.smallest) return;
  if (!switches.progressive && switches.scan_script_path == nullptr && !switches.nooptimize) return;
  std::fprintf(stderr, "%s: -smallest chooses the coding itself: not with -progressive, -scans or -nooptimize\n",
               shared_run.program_name.c_str());
  show_build_usage(build, kFullUsage);
}

}  // namespace transformer
