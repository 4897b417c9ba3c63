// The codec step of pressel and presselk: one compression object, its image reader
// and the library's row sequence, and the program they make.
#pragma once

#include "frontend/program_definition.h"

namespace compressor {

// Every input of a run; an input that cannot be opened, an unwritable folder target
// and a damaged image end it, the other refusals skip the input.
extern const ProgramDefinition kCompressorProgram;

}  // namespace compressor
