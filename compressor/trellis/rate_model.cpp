#include "compressor/trellis/rate_model.h"

namespace trellis {

namespace {

// A symbol the last pass never used would get one of the longest codes.
constexpr float kUnusedCodeBits = kLongestCode;
constexpr int kEndOfBand = 0x00;
constexpr int kZeroRun = 0xF0;
// What a value first sent by a refinement costs when no pass has seen one.
constexpr float kUnseenLateBits = 8.0f;

float code_bits(const CodeLengths& lengths, int symbol) {
  return lengths[symbol] != 0 ? static_cast<float>(lengths[symbol]) : kUnusedCodeBits;
}

// All bits a scan spends on end-of-band runs (codes and run-length bits) per band
// that ends in zeros.
float end_run_share(const CodeLengths& lengths, const SymbolCounts& counts, long band_ends) {
  if (band_ends == 0) return code_bits(lengths, kEndOfBand);
  double bits = 0;
  for (int n = 0; n < 15; ++n) bits += counts[n << 4] * (code_bits(lengths, n << 4) + n);
  return static_cast<float>(bits / band_ends);
}

// What a refinement scan spends on each coefficient it makes nonzero: its run/size
// symbol and zero runs, its sign, and the correction bits still to come for it.
// The scan's end-of-band runs are left out: the blocks need them with or without it.
float refinement_bits_per_value(const ScanTally& tally, const CodeLengths& lengths, int table,
                                const PlannedScan& scan) {
  if (tally.new_values == 0) return kUnseenLateBits + scan.al;
  const SymbolCounts& counts = tally.ac[table];
  double bits = static_cast<double>(tally.new_values);  // the signs
  for (int symbol = 0; symbol < kSymbols; ++symbol) {
    if (counts[symbol] != 0 && ((symbol & 0x0F) != 0 || symbol == kZeroRun))
      bits += counts[symbol] * code_bits(lengths, symbol);
  }
  return static_cast<float>(bits / tally.new_values) + scan.al;
}

float late_bits(j_compress_ptr cinfo, const ScanStatistics& statistics, int first, int c) {
  const PlannedScan& band = statistics.plan.scans[first];
  for (int s = first + 1; s < statistics.plan.count; ++s) {
    const PlannedScan& scan = statistics.plan.scans[s];
    if (scan.component[0] != c || scan.ah != band.al || scan.ss > band.ss || scan.se < band.se)
      continue;
    int table = cinfo->comp_info[c].ac_tbl_no;
    CodeLengths lengths = huffman_code_lengths(statistics.tallies[s].ac[table]);
    return refinement_bits_per_value(statistics.tallies[s], lengths, table, scan);
  }
  return kUnseenLateBits;
}

void price_band(BandCosts& band, const CodeLengths& lengths, int correction_bits) {
  for (int run = 0; run < kRunLengths; ++run) {
    band.symbol[run][0] = kUnusedCodeBits;
    for (int size = 1; size < kCategories; ++size)
      band.symbol[run][size] = code_bits(lengths, run << 4 | size) + size + correction_bits;
  }
  band.zero_run = code_bits(lengths, kZeroRun);
}

void price_dc(ComponentCosts& costs, const CodeLengths& lengths, int shift) {
  costs.dc_shift = shift;
  for (int size = 0; size < kCategories; ++size) costs.dc[size] = code_bits(lengths, size) + size;
}

void price_scan(j_compress_ptr cinfo, const ScanStatistics& statistics, int s,
                ComponentCosts* costs) {
  const PlannedScan& scan = statistics.plan.scans[s];
  const ScanTally& tally = statistics.tallies[s];
  for (int slot = 0; slot < scan.count; ++slot) {
    const int c = scan.component[slot];
    const jpeg_component_info& component = cinfo->comp_info[c];
    ComponentCosts& mine = costs[c];
    if (scan.codes_dc_first())
      price_dc(mine, huffman_code_lengths(tally.dc[component.dc_tbl_no]), scan.al);
    bool first_ac = scan.se > 0 && scan.ah == 0;
    if (!first_ac || mine.band_count == kMostBands) continue;
    const SymbolCounts& counts = tally.ac[component.ac_tbl_no];
    CodeLengths lengths = huffman_code_lengths(counts);
    BandCosts& band = mine.band[mine.band_count++];
    band.start = scan.ss == 0 ? 1 : scan.ss;
    band.end = scan.se;
    band.shift = scan.al;
    price_band(band, lengths, scan.al);
    if (scan.ss == 0) {
      band.end_of_band = code_bits(lengths, kEndOfBand);
      band.late = 0;
    } else {
      band.end_of_band = end_run_share(lengths, counts, tally.band_ends);
      band.late = late_bits(cinfo, statistics, s, c);
    }
  }
}

}  // namespace

void price_symbols(j_compress_ptr cinfo, const ScanStatistics& statistics, ComponentCosts* costs) {
  for (int c = 0; c < cinfo->num_components; ++c) costs[c].band_count = 0;
  for (int s = 0; s < statistics.plan.count; ++s) price_scan(cinfo, statistics, s, costs);
}

}  // namespace trellis
