// The smallest Huffman coding of a destination's coefficients: optimized sequential,
// the library's progressive script, or the best of a search over progressive
// scripts, each judged by its estimated size, so that only the winner is encoded.
#pragma once

#include <vector>

#include "codec/jpeg.h"
#include "transformer/engine/scan_size_estimate.h"

struct ScriptChoice {
  std::vector<jpeg_scan_info> scans;
  long bytes;  // exact: between the frame header and the EOI marker
};

// The search: for each component on its own, the AC band split after any of the
// coefficients 2, 5, 8, 12 and 20 (or none), each part at a successive approximation depth of
// 0 to 3 (or one depth for all, with refinement scans over bands of their own), and
// the DC coefficients in one scan of every component, a scan of each, or (for three
// components) one of the first and one of the other two, at depth 0 or 1; each
// component keeps its best, judged by approximate_scan_bytes.
std::vector<jpeg_scan_info> searched_script(const ScanImage& image);

// The smallest, by its exact size, of the sequential coding (one scan, or one per
// component where they cannot share one), library_script (the library's
// progressive script for this destination, unless it puts components that cannot
// share a scan in one) and the searched script.
ScriptChoice smallest_script(const ScanImage& image,
                             const std::vector<jpeg_scan_info>& library_script);
