// pressel (and presselk, the same sources built again): BMP, PPM/PGM, PNG and Targa
// images to JPEG files, one input after another.
#include "compressor/compress_step.h"
#include "frontend/batch.h"

int main(int argc, char** argv) { return run_batch(compressor::kCompressorProgram, argc, argv); }
