// orvelt: the earlier transformer build: one input per run, output name derived as
// orvex derives it, no questions and no pause.
#include "frontend/batch.h"
#include "transformer/earlier/orvelt_switches.h"

int main(int argc, char** argv) { return run_batch(transformer::kOrveltProgram, argc, argv); }
