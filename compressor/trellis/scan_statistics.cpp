/*
 * Follows the entropy coder over quantised blocks without writing bits, counting the Huffman
 * symbols of each scan. A pass begins with zeroed tallies, takes the iMCU rows in order and ends
 * with finish_counting. Every row runs through every scan, and the scan's parameters decide how a
 * block is counted: DC difference, sequential AC, first AC or refining AC. Each ScanTally carries
 * its last DC values, pending end-of-band run and restart position from one row to the next, so
 * reordering rows changes the counts.
 */
#include "compressor/trellis/scan_statistics.h"

#include "compressor/trellis/zigzag.h"

namespace trellis {

namespace {

constexpr int kEndOfBand = 0x00;
constexpr int kZeroRun = 0xF0;
constexpr int kLongestRun = 15;
constexpr unsigned kLongestEndRun = 0x7FFF;

// The symbol's high four bits hold the run's bit length less one and its low four are zero: a run
// of 5 has 3 bits and counts as 0x20, the symbol for runs of 4 to 7.
void flush_end_run(ScanTally& tally, SymbolCounts& ac) {
  if (tally.end_run == 0) return;
  ac[(magnitude_category(tally.end_run) - 1) << 4]++;
  tally.end_run = 0;
}

// Run 35 with size 3 counts two zero runs of sixteen, leaving 3, and then symbol 0x33.
void count_run_and_size(SymbolCounts& ac, int run, int size) {
  for (; run > kLongestRun; run -= kLongestRun + 1) ac[kZeroRun]++;
  ac[run << 4 | size]++;
}

void count_dc(ScanTally& tally, SymbolCounts& dc, int slot, const JBLOCK* block, int shift) {
  // A dummy block repeats the last DC value, so its difference is 0 and the prediction for the
  // next block is unchanged.
  int value = block != nullptr ? shift_down((*block)[0], shift) : tally.last_dc[slot];
  dc[magnitude_category(magnitude_of(value - tally.last_dc[slot]))]++;
  tally.last_dc[slot] = value;
}

// A sequential block's AC coefficients: run/size symbols, an end-of-band after the
// last nonzero one unless it is the last of the block.
void count_sequential_ac(ScanTally& tally, SymbolCounts& ac, const JBLOCK* block) {
  if (block == nullptr) {
    ac[kEndOfBand]++;
    tally.band_ends++;
    return;
  }
  int run = 0;
  for (int k = 1; k < kBlockSamples; ++k) {
    int value = (*block)[kNatural[k]];
    if (value == 0) {
      ++run;
      continue;
    }
    count_run_and_size(ac, run, magnitude_category(magnitude_of(value)));
    run = 0;
  }
  if (run > 0) {
    ac[kEndOfBand]++;
    tally.band_ends++;
  }
}

void end_band_in_run(ScanTally& tally, SymbolCounts& ac) {
  tally.band_ends++;
  // 32767 is the longest run a symbol can express, so the run is counted as soon as it gets there.
  if (++tally.end_run == kLongestEndRun) flush_end_run(tally, ac);
}

// A progressive first AC scan: magnitudes shifted by al; bands that end in zeros
// join the end-of-band run, which the next coded value ends.
void count_first_ac(ScanTally& tally, SymbolCounts& ac, const JBLOCK& block, const PlannedScan& scan) {
  // Stays below ss when no value survives the shift; the whole band then joins the run.
  int last = scan.ss - 1;
  for (int k = scan.se; k >= scan.ss; --k) {
    if ((magnitude_of(block[kNatural[k]]) >> scan.al) != 0) {
      last = k;
      break;
    }
  }
  if (last >= scan.ss) {
    // The run covers earlier blocks, so its symbol has to come before this block's first.
    flush_end_run(tally, ac);
    int run = 0;
    for (int k = scan.ss; k <= last; ++k) {
      unsigned magnitude = magnitude_of(block[kNatural[k]]) >> scan.al;
      if (magnitude == 0) {
        ++run;
        continue;
      }
      count_run_and_size(ac, run, magnitude_category(magnitude));
      run = 0;
    }
  }
  if (last < scan.se) end_band_in_run(tally, ac);
}

// A progressive AC refinement: coefficients nonzero before send a correction bit
// beside the symbols; those that become nonzero (magnitude 1 at this bit) are coded
// as run/1 symbols, the run counting only coefficients still zero.
void count_refining_ac(ScanTally& tally, SymbolCounts& ac, const JBLOCK& block,
                       const PlannedScan& scan) {
  int last_new = scan.ss - 1;
  for (int k = scan.se; k >= scan.ss; --k) {
    unsigned magnitude = magnitude_of(block[kNatural[k]]);
    // With ah one above al, a result of exactly 1 means new at this bit: for al 1, magnitude 3
    // gives 1, while 5 gives 2 and was already nonzero.
    if ((magnitude >> scan.al) == 1) {
      last_new = k;
      break;
    }
  }
  if (last_new >= scan.ss) flush_end_run(tally, ac);
  int run = 0;
  for (int k = scan.ss; k <= last_new; ++k) {
    unsigned magnitude = magnitude_of(block[kNatural[k]]);
    if ((magnitude >> scan.ah) != 0) continue;  // a correction bit
    if ((magnitude >> scan.al) == 0) {
      ++run;
      continue;
    }
    count_run_and_size(ac, run, 1);
    tally.new_values++;
    run = 0;
  }
  if (last_new < scan.se) end_band_in_run(tally, ac);
}

void restart_if_due(ScanTally& tally, const PlannedScan& scan, SymbolCounts& ac) {
  // Tested before an MCU is counted, so with an interval of 4 the restart falls ahead of the
  // fifth. A run cannot cross a restart marker, and DC prediction begins again from 0.
  if (scan.restart_mcus != 0 && tally.mcus_since_restart == scan.restart_mcus) {
    flush_end_run(tally, ac);
    for (int& dc : tally.last_dc) dc = 0;
    tally.mcus_since_restart = 0;
  }
  tally.mcus_since_restart++;
}

void count_scan_row(j_compress_ptr cinfo, ScanTally& tally, const PlannedScan& scan,
                    const BlockGeometry& geometry, JBLOCKARRAY const* rows, JDIMENSION imcu) {
  // An AC scan has one component; its run flushes into that component's table.
  tally.run_table = cinfo->comp_info[scan.component[0]].ac_tbl_no;
  SymbolCounts& scan_ac = tally.ac[tally.run_table];
  for_each_scan_block(scan, geometry, imcu,
                      [&](int slot, int y, JDIMENSION x, bool real, bool starts) {
                        // Must precede the block's own counting, which uses the DC values and the
                        // run that a restart resets.
                        if (starts) restart_if_due(tally, scan, scan_ac);
                        const int c = scan.component[slot];
                        const JBLOCK* block = real ? rows[c][y] + x : nullptr;
                        const jpeg_component_info& component = cinfo->comp_info[c];
                        SymbolCounts& dc = tally.dc[component.dc_tbl_no];
                        SymbolCounts& ac = tally.ac[component.ac_tbl_no];
                        // A DC refinement scan (ss 0, ah above 0) meets neither branch: it sends
                        // raw bits and no Huffman symbols.
                        if (scan.codes_dc_first()) {
                          count_dc(tally, dc, slot, block, scan.al);
                          if (scan.se > 0) count_sequential_ac(tally, ac, block);
                        } else if (scan.ss > 0 && block != nullptr) {
                          if (scan.ah == 0) {
                            count_first_ac(tally, ac, *block, scan);
                          } else {
                            count_refining_ac(tally, ac, *block, scan);
                          }
                        }
                      });
}

}  // namespace

ScanStatistics start_statistics(j_compress_ptr cinfo, const ScanPlan& plan) {
  ScanStatistics statistics{plan, nullptr};
  statistics.tallies = static_cast<ScanTally*>((*cinfo->mem->alloc_large)(
      common_of(cinfo), JPOOL_IMAGE, sizeof(ScanTally) * static_cast<std::size_t>(plan.count)));
  restart_counting(statistics);
  return statistics;
}

void restart_counting(ScanStatistics& statistics) {
  for (int s = 0; s < statistics.plan.count; ++s) statistics.tallies[s] = ScanTally{};
}

void count_imcu_row(j_compress_ptr cinfo, ScanStatistics& statistics, const BlockGeometry& geometry,
                    JBLOCKARRAY const* rows, JDIMENSION imcu) {
  for (int s = 0; s < statistics.plan.count; ++s)
    count_scan_row(cinfo, statistics.tallies[s], statistics.plan.scans[s], geometry, rows, imcu);
}

void finish_counting(ScanStatistics& statistics) {
  for (int s = 0; s < statistics.plan.count; ++s) {
    ScanTally& tally = statistics.tallies[s];
    // A run still pending after the last row would otherwise go uncounted; for a scan with no
    // pending run this does nothing.
    flush_end_run(tally, tally.ac[tally.run_table]);
  }
}

}  // namespace trellis
