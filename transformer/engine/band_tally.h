// The symbol counts of every candidate scan of one component over a set of spectral
// bands, in one walk over its blocks: for each band, the first scans at depths 0 to
// kDeepestBand and the refinement scans down from each depth. Counts equal those of
// the scan coder for the same scans; this only shares the work between them.
#pragma once

#include <vector>

#include "transformer/engine/scan_size_estimate.h"

constexpr int kDeepestBand = 3;

struct SpectralBand {
  int ss, se;
};

struct BandTallies {
  ScanTally first[kDeepestBand + 1];   // by Al, with Ah 0
  ScanTally refine[kDeepestBand + 1];  // by Ah (1 up), with Al = Ah - 1
};

// One entry for each of bands, of component ci of image.
std::vector<BandTallies> tally_bands(const ScanImage& image, int ci,
                                     const std::vector<SpectralBand>& bands);
