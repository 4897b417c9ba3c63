// Quantisation of one block: the rate-distortion trellis over the run/size symbols of
// an AC band, the DC choice, and plain rounding.
#pragma once

#include "compressor/trellis/rate_model.h"

namespace trellis {

// What a component's blocks are quantised with: the table's steps and the weight of
// each coefficient's squared error (natural order), and the rate weights.
struct ComponentQuantiser {
  float step[kBlockSamples];
  float weight[kBlockSamples];
  float lambda;     // AC: weighted squared error per bit
  float dc_lambda;  // DC differences
};

// Quantises the band of raw (coefficients times kCoefficientScale, natural order)
// into out: each coefficient becomes its rounded value, one step nearer zero, or
// zero, chosen together to minimise weighted squared error plus lambda times the
// band's bits under costs. With lambda 0 every coefficient is rounded.
void quantise_band(const JCOEF* raw, const ComponentQuantiser& quantiser, const BandCosts& costs,
                   float lambda, JCOEF* out);

// raw's DC rounded down and up (the same when it falls on a step).
void dc_candidates(const JCOEF* raw, const ComponentQuantiser& quantiser, int* low, int* high);

// The weighted squared error of DC value for raw.
float dc_error(const JCOEF* raw, const ComponentQuantiser& quantiser, int value);

// Every coefficient of raw rounded to the nearest step, halves away from zero, as
// the library's quantisers round.
void quantise_by_rounding(const JCOEF* raw, const ComponentQuantiser& quantiser, JCOEF* out);

}  // namespace trellis
