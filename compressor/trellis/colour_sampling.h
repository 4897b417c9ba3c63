// From the reader's rows to each component's samples, one iMCU row at a time: colour
// conversion, the optional smoothing and the down-sampling, kept in floating point so
// that nothing is rounded before the transform.
#pragma once

#include "compressor/image_source.h"
#include "compressor/trellis/block_geometry.h"

namespace trellis {

struct ColourSampler;

// A sampler for cinfo's frame, allocated from JPOOL_IMAGE; it takes its rows from
// source. Ends the cycle on colour spaces it cannot convert (the library's message).
ColourSampler* start_colour_sampling(j_compress_ptr cinfo, const BlockGeometry& geometry,
                                     ImageSource* source);

// Reads the image rows of the next iMCU row (the last image row repeats below the
// image, the last column to the right) and fills every component's strip.
void sample_next_imcu_row(ColourSampler* sampler);

// The strip of component c: v_factor x 8 rows of layout.sample_width samples, 0..255.
const float* component_strip(const ColourSampler* sampler, int c);

}  // namespace trellis
