// spoolex: decodes JPEG files to BMP, PPM/PGM, Targa, GIF or PNG images, one after
// another.
#include "decompressor/decompress_step.h"
#include "frontend/batch.h"

int main(int argc, char** argv) { return run_batch(decompressor::kDecompressorProgram, argc, argv); }
