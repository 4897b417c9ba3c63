// Picks the image reader for an input file by its first bytes.
#pragma once

#include <cstdio>
#include <string>

#include "compressor/image_source.h"

namespace compressor {

// Creates the reader for input (the Targa reader without looking when force_targa
// is set, or when no format claims the first byte and input_name ends in ".tga" in
// any case). An empty file, an unknown first byte or GIF input ends the run (under
// -keepgoing the input).
ImageSource* select_image_source(j_compress_ptr cinfo, std::FILE* input,
                                 const std::string& input_name, bool force_targa);

// The reader slot for GIF input: the refusal, which ends the run with status 1.
[[noreturn]] ImageSource* refuse_gif_source(j_compress_ptr cinfo);

}  // namespace compressor
