#include "transformer/engine/band_tally.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "transformer/engine/scan_coding.h"

// Within a band, a coefficient's symbol depends only on the band's coefficients
// before it, so every symbol but the band's first at each depth is the one the same
// coefficient has in a band from 1: those are counted once per stretch between two
// band edges and added up for each band. What is the band's own, the run before its
// first coefficient and its EOB runs, comes from the block's masks in a few steps.

namespace {

using scan_coding::bit_length;

constexpr int kLevels = kDeepestBand + 1;
constexpr int kZeroRun = 0xF0;
using Mask = std::uint64_t;

constexpr Mask bit(int position) { return Mask{1} << position; }
// Positions from..to (both within 0..63); none when from > to.
constexpr Mask span(int from, int to) {
  return from > to ? 0 : (~Mask{0} >> (63 - to)) & ~(bit(from) - 1);
}
int lowest(Mask m) { return __builtin_ctzll(m); }
int highest(Mask m) { return 63 - __builtin_clzll(m); }

// The symbols of one scan, kept small while the walk lasts so that all stay in the
// cache; signed, as a band's own part takes back symbols its stretches counted.
struct LevelCounts {
  std::int32_t symbols[256];
  std::int64_t raw_bits;

  void add_coefficient(int zeros, int size, int sign) {
    symbols[kZeroRun] += sign * (zeros >> 4);
    symbols[((zeros & 15) << 4) + scan_coding::symbol_size(size)] += sign;
  }
};

// One scan's run of blocks that end with an EOB, and the correction bits it holds
// (counted with their coefficients; here only for the limit).
struct EobRun {
  unsigned blocks = 0;
  std::uint64_t held_bits = 0;

  void end(LevelCounts& counts) {
    if (blocks == 0) return;
    int size = bit_length(blocks) - 1;
    ++counts.symbols[size << 4];
    counts.raw_bits += size;
    blocks = 0;
    held_bits = 0;
  }

  void extend(LevelCounts& counts, int held) {
    held_bits += static_cast<std::uint64_t>(held);
    if (++blocks == scan_coding::kLongestEobRun || held_bits > scan_coding::kHeldCorrectionBits)
      end(counts);
  }
};

// A block's AC coefficients as masks: at each depth al those the first scan codes
// (size > al), and for each bit ah those that become nonzero in its refinement scan
// (size == ah) and those that get a correction bit (size > ah).
// The counts of corrected coefficients up to each position stand in for a count of
// bits, which the processors the suite is built for have no instruction for.
struct BlockMasks {
  std::uint8_t size[64];
  Mask first[kLevels];
  Mask newly[kLevels];
  std::uint8_t corrected_to[kLevels][64];  // by ah: corrected coefficients at 1..k

  void load(const JCOEF* natural) {
    for (Mask& m : first) m = 0;
    for (Mask& m : newly) m = 0;
    size[0] = 0;
    for (int ah = 1; ah < kLevels; ++ah) corrected_to[ah][0] = 0;
    for (int k = 1; k < 64; ++k) {
      int value = std::abs(static_cast<int>(natural[scan_coding::kZigzag[k]]));
      int s = bit_length(static_cast<unsigned>(value));
      size[k] = static_cast<std::uint8_t>(s);
      for (int level = 0; level < std::min(s, kLevels); ++level) first[level] |= bit(k);
      if (s < kLevels) newly[s] |= bit(k);
      for (int ah = 1; ah < kLevels; ++ah)
        corrected_to[ah][k] = static_cast<std::uint8_t>(corrected_to[ah][k - 1] + (s > ah));
    }
  }
  Mask corrected(int ah) const { return first[ah]; }
  // Corrected coefficients of refinement scan ah at a..b.
  int corrected_in(int ah, int a, int b) const {
    return a > b ? 0 : corrected_to[ah][b] - corrected_to[ah][a - 1];
  }
};

// Zero-history coefficients of refinement scan ah strictly between a and b.
int zeros_between(const BlockMasks& block, int ah, int a, int b) {
  return b - a - 1 - block.corrected_in(ah, a + 1, b - 1);
}

// The symbols of every coefficient as a band from 1 codes it, by stretch.
class StretchCounts {
 public:
  StretchCounts(const std::vector<int>& edges) : stretch_of_(64, -1), counts_(edges.size()) {
    for (std::size_t s = 0; s + 1 < edges.size(); ++s)
      for (int k = edges[s]; k < edges[s + 1]; ++k) stretch_of_[k] = static_cast<int>(s);
  }

  void code(const BlockMasks& block) {
    for (int al = 0; al < kLevels; ++al) {
      int last = 0;
      for (Mask m = block.first[al]; m != 0; m &= m - 1) {
        int k = lowest(m);
        LevelCounts& counts = at(k).first[al];
        counts.add_coefficient(k - last - 1, block.size[k] - al, 1);
        counts.raw_bits += block.size[k] - al;
        last = k;
      }
    }
    for (int ah = 1; ah < kLevels; ++ah) {
      int last = 0;
      for (Mask m = block.newly[ah]; m != 0; m &= m - 1) {
        int k = lowest(m);
        LevelCounts& counts = at(k).refine[ah];
        counts.add_coefficient(zeros_between(block, ah, last, k), 1, 1);
        counts.raw_bits += 1;
        last = k;
      }
      for (Mask m = block.corrected(ah); m != 0; m &= m - 1) at(lowest(m)).refine[ah].raw_bits += 1;
    }
  }

  // The sum over the stretches of band.
  void add_to(const SpectralBand& band, int level, bool refine, LevelCounts* total) const {
    for (int s = stretch_of_[band.ss]; s <= stretch_of_[band.se]; ++s) {
      const LevelCounts& counts = refine ? counts_[s].refine[level] : counts_[s].first[level];
      for (int i = 0; i < 256; ++i) total->symbols[i] += counts.symbols[i];
      total->raw_bits += counts.raw_bits;
    }
  }

 private:
  struct Levels {
    LevelCounts first[kLevels] = {}, refine[kLevels] = {};
  };
  Levels& at(int k) { return counts_[stretch_of_[k]]; }

  std::vector<int> stretch_of_;
  std::vector<Levels> counts_;
};

// What one band's scans have of their own: the first coefficient's run counted from
// the band's start, the EOB runs and the restarts.
class BandCoder {
 public:
  explicit BandCoder(const SpectralBand& band) : band_(band), mask_(span(band.ss, band.se)) {}

  void code(const BlockMasks& block) {
    for (int al = 0; al < kLevels; ++al) code_first(block, al);
    for (int ah = 1; ah < kLevels; ++ah) code_refine(block, ah);
  }

  void restart() {
    end_runs();
    ++restarts_;
  }

  void end_runs() {
    for (int level = 0; level < kLevels; ++level) {
      first_runs_[level].end(first_[level]);
      refine_runs_[level].end(refine_[level]);
    }
  }

  void put_into(const StretchCounts& stretches, int slot, BandTallies* tallies) {
    for (int level = 0; level < kLevels; ++level) {
      stretches.add_to(band_, level, false, &first_[level]);
      put(first_[level], slot, &tallies->first[level]);
      if (level == 0) continue;
      stretches.add_to(band_, level, true, &refine_[level]);
      put(refine_[level], slot, &tallies->refine[level]);
    }
  }

 private:
  void code_first(const BlockMasks& block, int al) {
    Mask coded = block.first[al] & mask_;
    LevelCounts& counts = first_[al];
    if (coded != 0) {
      first_runs_[al].end(counts);
      int k = lowest(coded);
      Mask before = block.first[al] & span(1, k - 1);
      int from_one = k - (before != 0 ? highest(before) : 0) - 1;
      int size = block.size[k] - al;
      counts.add_coefficient(from_one, size, -1);
      counts.add_coefficient(k - band_.ss, size, 1);
    }
    if ((coded & bit(band_.se)) == 0) first_runs_[al].extend(counts, 0);
  }

  void code_refine(const BlockMasks& block, int ah) {
    Mask newly = block.newly[ah] & mask_;
    LevelCounts& counts = refine_[ah];
    if (newly == 0) return refine_runs_[ah].extend(counts, block.corrected_in(ah, band_.ss, band_.se));
    refine_runs_[ah].end(counts);
    int k = lowest(newly);
    Mask before = block.newly[ah] & span(1, k - 1);
    int previous = before != 0 ? highest(before) : 0;
    counts.add_coefficient(zeros_between(block, ah, previous, k), 1, -1);
    counts.add_coefficient(zeros_between(block, ah, band_.ss - 1, k), 1, 1);
    int last = highest(newly);
    if (last != band_.se) refine_runs_[ah].extend(counts, block.corrected_in(ah, last + 1, band_.se));
  }

  void put(const LevelCounts& counts, int slot, ScanTally* tally) const {
    SymbolCounts& into = tally->counts(slot);
    for (int symbol = 0; symbol < 256; ++symbol)
      into[symbol] = static_cast<std::uint64_t>(counts.symbols[symbol]);
    tally->raw_bits = static_cast<std::uint64_t>(counts.raw_bits);
    tally->restarts = restarts_;
  }

  SpectralBand band_;
  Mask mask_;
  long restarts_ = 0;
  LevelCounts first_[kLevels] = {}, refine_[kLevels] = {};
  EobRun first_runs_[kLevels], refine_runs_[kLevels];
};

// Every band's first and last coefficients start a stretch.
std::vector<int> stretch_edges(const std::vector<SpectralBand>& bands) {
  std::vector<int> edges = {1, 64};
  for (const SpectralBand& band : bands) {
    edges.push_back(band.ss);
    edges.push_back(band.se + 1);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

}  // namespace

std::vector<BandTallies> tally_bands(const ScanImage& image, int ci,
                                     const std::vector<SpectralBand>& bands) {
  const ScanImage::Component& comp = image.components[ci];
  std::vector<BandCoder> coders(bands.begin(), bands.end());
  StretchCounts stretches(stretch_edges(bands));
  jpeg_scan_info one{};
  one.comps_in_scan = 1;
  one.component_index[0] = ci;
  one.Ss = 1;
  one.Se = 63;
  unsigned interval = restart_interval_of(image, one);
  BlockMasks block;
  unsigned in_interval = 0;
  for (JDIMENSION by = 0; by < comp.height_blocks; ++by) {
    JBLOCKROW row =
        (*image.owner->mem->access_virt_barray)(image.owner, comp.blocks, by, 1, FALSE)[0];
    for (JDIMENSION bx = 0; bx < comp.width_blocks; ++bx) {
      if (interval != 0 && in_interval == interval) {
        for (BandCoder& coder : coders) coder.restart();
        in_interval = 0;
      }
      ++in_interval;
      block.load(row[bx]);
      stretches.code(block);
      for (BandCoder& coder : coders) coder.code(block);
    }
  }
  std::vector<BandTallies> tallies(bands.size());
  for (std::size_t b = 0; b < bands.size(); ++b) {
    coders[b].end_runs();
    coders[b].put_into(stretches, scan_coding::ac_slot(comp.ac_table), &tallies[b]);
  }
  return tallies;
}
