// Picks the image reader for an input file by its first bytes.
#pragma once

#include <cstdio>
#include <string>

#include "compressor/image_source.h"
#include "platform/platform.h"

namespace compressor {

// The stream a reader reads when the signature's bytes were read first, and what it
// replays them from.
struct ReplayedInput {
  ReplaySource source;
  File stream;  // after source: closed before it goes
};

// Creates the reader for input by the signature its first bytes hold (the Targa
// reader without looking when force_targa is set, or when no format claims them and
// input_name ends in ".tga" in any case), with the stream it reads in its file: input,
// or a stream in replayed that gives the signature's bytes again before input's, so
// that a pipe is read as a file is. An empty file, an unknown signature or GIF input
// ends the run (under -keepgoing the input).
ImageSource* select_image_source(j_compress_ptr cinfo, std::FILE* input,
                                 const std::string& input_name, bool force_targa,
                                 ReplayedInput* replayed);

// The reader slot for GIF input: the refusal, which ends the run with status 1.
[[noreturn]] ImageSource* refuse_gif_source(j_compress_ptr cinfo);

}  // namespace compressor
