// The per-file driver of orvex.
#pragma once

namespace transformer {

// Transforms the first input after last_done with every switch before it and
// returns its index. Ends the run on any error.
int transform_one_file(int argc, char** argv, int last_done);

}  // namespace transformer
