// pressel -trellis: the image compressed through the quantiser of this folder, which
// chooses every block's values by rate-distortion rather than rounding, and written
// through the library's coefficient interface as an ordinary JPEG file.
#pragma once

#include <cstdio>

#include "compressor/image_source.h"

namespace compressor {

// compress_rows' contract: reads every row of source (started, its image parameters
// and the switches installed on cinfo), writes the file to output with source's
// colour profile, and finishes source and the compression. Ends the cycle through
// the library's error manager on any failure. A given -dct is noted as ignored.
void compress_with_trellis(j_compress_ptr cinfo, ImageSource* source, std::FILE* output,
                           bool dct_given);

}  // namespace compressor

namespace trellis {

// The same with every rate weight times lambda_scale: 0 gives plain rounding of the
// same transform.
void compress_image(j_compress_ptr cinfo, ImageSource* source, std::FILE* output,
                    float lambda_scale);

}  // namespace trellis
