// orvex: lossless batch transforms of JPEG files.
#include "frontend/batch.h"
#include "transformer/orvex_switches.h"

int main(int argc, char** argv) { return run_batch(transformer::kOrvexProgram, argc, argv); }
