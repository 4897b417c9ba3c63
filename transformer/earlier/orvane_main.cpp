// orvane: the classic transformer: switches, then one input and one output name.
#include "frontend/batch.h"
#include "transformer/earlier/orvane_switches.h"

int main(int argc, char** argv) { return run_batch(transformer::kOrvaneProgram, argc, argv); }
