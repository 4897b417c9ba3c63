// How an output's coefficients are coded where the program makes the choice:
// -smallest's search over codings, and the input's own coding where the job keeps
// it; and the input's bytes themselves where they are the output.
#pragma once

#include <cstdio>

#include "transformer/transcode.h"

namespace transformer {

struct OutputCoding {
  bool input_is_output;  // the input's bytes go out as they are
  bool transformed;      // the arrays already hold the output's blocks
};

// Which markers to save from the source: all of them when the output may be the
// input's own bytes, which only an output that keeps every marker unchanged allows.
MarkerCopyMode markers_to_save(const TransformJob& job);

// After the second parse, before jpeg_write_coefficients. Under -smallest: fills
// the arrays, sets the smallest script and optimized tables, or, when the output
// would hold the input's own coefficients and markers and no coding is smaller than
// the input file, says that the input is the output. When the job keeps the input's
// coding: the library's progressive script for a progressive input, the input's
// restart interval, optimized tables, each unless a switch said otherwise; an
// upright photo under -autorotate that nothing else changes is the output as it is.
// An input that is not a regular file is never the output.
OutputCoding choose_output_coding(CodecPair* codecs, TransformJob* job,
                                  jvirt_barray_ptr* source_arrays,
                                  jvirt_barray_ptr* destination_arrays, std::FILE* input);

// Writes every byte of input to output; a read that falls short ends the run (or
// under -keepgoing the file) with the library's read error.
void copy_input(j_decompress_ptr source, std::FILE* input, std::FILE* output);

}  // namespace transformer
