// How hard the trellis trades error for bits: each component's rate weights and
// error weights, from the tables in force, and each block's share by its activity.
#pragma once

#include "compressor/trellis/band_quantiser.h"

namespace trellis {

// The quantisers of cinfo's components from their tables; lambda_scale multiplies
// every rate weight (1 in use; 0 gives plain rounding).
void choose_quantisers(j_compress_ptr cinfo, float lambda_scale, ComponentQuantiser* out);

// A block's activity (the variance of its samples, from its raw coefficients) in the
// form the block weights average over.
float block_activity(const JCOEF* raw);

// The factor on a block's rate weight for its activity, against the geometric mean
// activity of the luminance blocks (mean_log_activity): busy blocks hide more error.
float activity_factor(float activity, float mean_log_activity);

}  // namespace trellis
