// The switches that choose how an output is coded beyond the classic ones: -smallest,
// and the -nooptimize it refuses.
#pragma once

#include "transformer/transformer_switches.h"

namespace transformer {

bool request_smallest(Context& context, const Row& row, const char* value);

// -nooptimize: standard tables, noted so that -smallest can refuse it.
bool skip_optimization(Context& context, const Row& row, const char* value);

// After a parse's walk: -smallest with -progressive, -scans or -nooptimize ends the
// run with the message and the usage.
void refuse_conflicting_coding(const Build& build, const TransformerSwitches& switches);

}  // namespace transformer
