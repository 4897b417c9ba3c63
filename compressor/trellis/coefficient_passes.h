// The passes over the image's coefficients: the transform of every block into the
// coefficient arrays, then quantisation passes, each counting what the scans will
// code so that the next one prices its symbols better; the last one leaves the
// quantised blocks in the arrays for jpeg_write_coefficients' data.
#pragma once

#include "compressor/trellis/band_quantiser.h"
#include "compressor/trellis/colour_sampling.h"

namespace trellis {

struct CoefficientPasses;

// Requests one virtual block array per component (JPOOL_IMAGE), so that a large
// image goes to temporary files under the memory limit; call before
// jpeg_write_coefficients, which realizes them. lambda_scale as choose_quantisers.
CoefficientPasses* request_coefficient_passes(j_compress_ptr cinfo, const BlockGeometry& geometry,
                                              float lambda_scale);

// The arrays to hand to jpeg_write_coefficients.
jvirt_barray_ptr* coefficient_arrays(CoefficientPasses* passes);

// After jpeg_write_coefficients: transforms every iMCU row that sampler gives into the
// arrays and counts the symbols of plain rounding.
void transform_image(CoefficientPasses* passes, ColourSampler* sampler);

// One quantisation pass priced by the last pass's counts; the last (final) writes the
// quantised blocks over the transform.
void quantise_image(CoefficientPasses* passes, bool final);

// The extra passes the progress display counts for transform_image and
// quantisation_passes quantisation passes.
void announce_coefficient_passes(j_compress_ptr cinfo, int quantisation_passes);

}  // namespace trellis
