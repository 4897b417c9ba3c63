// The bit costs the trellis weighs: for each component, what its DC differences and
// the symbols of each AC band cost in the scans that code them, priced from the
// Huffman code lengths that the counts of the last pass give.
#pragma once

#include "compressor/trellis/scan_statistics.h"

namespace trellis {

constexpr int kRunLengths = 16;
constexpr int kCategories = 16;
constexpr int kMostBands = kBlockSamples - 1;

// One band of a component's AC coefficients as one first scan codes it (all of
// them, in a sequential file).
struct BandCosts {
  int start, end, shift;                   // zig-zag positions, point transform
  float symbol[kRunLengths][kCategories];  // code, magnitude bits, later correction bits
  float end_of_band;                       // in a progressive scan: its share of a run
  float zero_run;                          // sixteen zeros before a value
  float late;                              // a value below 1 << shift, sent by a refinement
};

struct ComponentCosts {
  int dc_shift;
  float dc[kCategories];  // a difference of each category, with its magnitude bits
  int band_count;
  BandCosts band[kMostBands];
};

// Prices the symbols of every component of the frame from the counts of the last pass.
void price_symbols(j_compress_ptr cinfo, const ScanStatistics& statistics, ComponentCosts* costs);

}  // namespace trellis
