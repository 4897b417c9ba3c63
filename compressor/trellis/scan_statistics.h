// What the entropy coder will code, counted over the quantised blocks scan by scan as
// it codes them (sequential, or the progressive first and refinement scans with
// their end-of-band runs), so that the rate model can price each symbol.
#pragma once

#include "compressor/trellis/code_lengths.h"
#include "compressor/trellis/scan_plan.h"

namespace trellis {

struct ScanTally {
  SymbolCounts dc[NUM_HUFF_TBLS];
  SymbolCounts ac[NUM_HUFF_TBLS];
  long band_ends;   // blocks whose band ended in zeros (an end-of-band or part of a run)
  long new_values;  // refinement scans: coefficients that became nonzero
  // The coder's state along the scan.
  int last_dc[MAX_COMPS_IN_SCAN];
  unsigned end_run;  // blocks in the pending end-of-band run
  int run_table;     // the AC table the run is coded with
  unsigned mcus_since_restart;
};

struct ScanStatistics {
  ScanPlan plan;
  ScanTally* tallies;  // one per scan, from JPOOL_IMAGE
};

// Statistics for plan, allocated from JPOOL_IMAGE.
ScanStatistics start_statistics(j_compress_ptr cinfo, const ScanPlan& plan);

// Clears every count and coder state for a new pass.
void restart_counting(ScanStatistics& statistics);

// Counts what every scan codes of iMCU row imcu (quantised blocks, rows[c] for frame
// component c), in order: call it for the rows in order.
void count_imcu_row(j_compress_ptr cinfo, ScanStatistics& statistics, const BlockGeometry& geometry,
                    JBLOCKARRAY const* rows, JDIMENSION imcu);

// Ends the pass: the pending end-of-band runs are counted.
void finish_counting(ScanStatistics& statistics);

}  // namespace trellis
