// The codec step of spoolex: one decompression object, its image writer and the
// library's row sequence, and the program they make.
#pragma once

#include "frontend/program_definition.h"

namespace decompressor {

// Every input of a run; every refusal skips its input, and a damaged image or a
// writer's refusal ends the run.
extern const ProgramDefinition kDecompressorProgram;

}  // namespace decompressor
