#include "transformer/engine/band_tally.h"

#include <algorithm>
#include <cstdlib>

#include "transformer/engine/scan_coding.h"

namespace {

using scan_coding::bit_length;

constexpr int kZeroRun = 0xF0;

// A block's nonzero AC coefficients in zigzag order, each with its size (the bits
// of its magnitude), and where each position's entries begin.
struct BlockEntries {
  int count;
  std::uint8_t position[64];
  std::uint8_t size[64];
  std::uint16_t magnitude[64];
  std::uint8_t first_at[65];  // entries before position p

  void load(const JCOEF* natural) {
    count = 0;
    first_at[0] = first_at[1] = 0;
    for (int k = 1; k < 64; ++k) {
      int value = std::abs(static_cast<int>(natural[scan_coding::kZigzag[k]]));
      position[count] = static_cast<std::uint8_t>(k);
      magnitude[count] = static_cast<std::uint16_t>(value);
      size[count] = static_cast<std::uint8_t>(bit_length(static_cast<unsigned>(value)));
      count += value != 0;
      first_at[k + 1] = static_cast<std::uint8_t>(count);
    }
  }
};

constexpr int kLevels = kDeepestBand + 1;

// The counts of one band's scans while the walk lasts: small and side by side, so
// that every band's stay in the cache; they go into the tallies at the end.
struct LevelCounts {
  std::uint32_t symbols[256];
  std::uint64_t raw_bits;
  long restarts;
};

// One scan's run of blocks that end with an EOB, and the correction bits it holds.
struct EobRun {
  unsigned blocks = 0;
  std::uint64_t held_bits = 0;

  void end(LevelCounts& counts) {
    if (blocks == 0) return;
    int size = bit_length(blocks) - 1;
    ++counts.symbols[size << 4];
    counts.raw_bits += static_cast<std::uint64_t>(size) + held_bits;
    blocks = 0;
    held_bits = 0;
  }

  void extend(LevelCounts& counts, int held) {
    held_bits += static_cast<std::uint64_t>(held);
    if (++blocks == scan_coding::kLongestEobRun || held_bits > scan_coding::kHeldCorrectionBits)
      end(counts);
  }
};

// Every scan of one band at every depth, block by block: level al of first is the
// first scan at depth al, level ah of refine the refinement scan from bit ah.
class BandCoder {
 public:
  explicit BandCoder(const SpectralBand& band) : band_(band) {}

  void code(const BlockEntries& block) {
    int from = block.first_at[band_.ss], to = block.first_at[band_.se + 1];
    if (from == to) return code_empty();
    int last_first[kLevels], last_refine[kLevels];
    int run[kLevels] = {}, held[kLevels] = {};
    std::fill(last_first, last_first + kLevels, band_.ss - 1);
    std::fill(last_refine, last_refine + kLevels, band_.ss - 1);
    for (int i = from; i < to; ++i) {
      int position = block.position[i], size = block.size[i];
      int firsts = size < kLevels ? size : kLevels;
      for (int al = 0; al < firsts; ++al) code_first(al, position, size - al, &last_first[al]);
      int refines = size < kDeepestBand ? size : kDeepestBand;
      for (int ah = 1; ah <= refines; ++ah) {
        run[ah] += position - last_refine[ah] - 1;
        last_refine[ah] = position;
        if (run[ah] > 15) end_zero_runs(block, i, to, ah, &run[ah], &held[ah]);
        if (size > ah) {
          ++held[ah];
          continue;
        }
        refine_runs_[ah].end(refine_[ah]);
        ++refine_[ah].symbols[(run[ah] << 4) + 1];
        refine_[ah].raw_bits += 1 + static_cast<std::uint64_t>(held[ah]);
        held[ah] = 0;
        run[ah] = 0;
      }
    }
    for (int al = 0; al < kLevels; ++al)
      if (last_first[al] < band_.se) first_runs_[al].extend(first_[al], 0);
    for (int ah = 1; ah <= kDeepestBand; ++ah) {
      run[ah] += band_.se - last_refine[ah];
      if (run[ah] > 0 || held[ah] > 0) refine_runs_[ah].extend(refine_[ah], held[ah]);
    }
  }

  void restart() {
    end_runs();
    for (int level = 0; level < kLevels; ++level) {
      ++first_[level].restarts;
      ++refine_[level].restarts;
    }
  }

  void end_runs() {
    for (int level = 0; level < kLevels; ++level) {
      first_runs_[level].end(first_[level]);
      refine_runs_[level].end(refine_[level]);
    }
  }

  void put_into(int slot, BandTallies* tallies) const {
    for (int level = 0; level < kLevels; ++level) {
      put(first_[level], slot, &tallies->first[level]);
      if (level > 0) put(refine_[level], slot, &tallies->refine[level]);
    }
  }

 private:
  // Nothing in the band: the block only lengthens every scan's run.
  void code_empty() {
    for (int al = 0; al < kLevels; ++al) first_runs_[al].extend(first_[al], 0);
    for (int ah = 1; ah <= kDeepestBand; ++ah) refine_runs_[ah].extend(refine_[ah], 0);
  }

  void code_first(int al, int position, int size, int* last) {
    LevelCounts& counts = first_[al];
    first_runs_[al].end(counts);
    int zeros = position - *last - 1;
    counts.symbols[0xF0] += static_cast<unsigned>(zeros) >> 4;
    ++counts.symbols[((zeros & 15) << 4) + size];
    counts.raw_bits += static_cast<std::uint64_t>(size);
    *last = position;
  }

  // A run of more than 15 zeros in a refinement scan is cut by ZRL symbols only
  // when a coefficient that becomes nonzero in the scan follows it in the block.
  void end_zero_runs(const BlockEntries& block, int i, int to, int ah, int* run, int* held) {
    bool newly_nonzero_follows = false;
    for (int j = i; j < to && !newly_nonzero_follows; ++j) newly_nonzero_follows = block.size[j] == ah;
    if (!newly_nonzero_follows) return;
    for (; *run > 15; *run -= 16) {
      refine_runs_[ah].end(refine_[ah]);
      ++refine_[ah].symbols[0xF0];
      refine_[ah].raw_bits += static_cast<std::uint64_t>(*held);
      *held = 0;
    }
  }

  static void put(const LevelCounts& counts, int slot, ScanTally* tally) {
    for (int symbol = 0; symbol < 256; ++symbol) tally->counts[slot][symbol] = counts.symbols[symbol];
    tally->raw_bits = counts.raw_bits;
    tally->restarts = counts.restarts;
  }

  SpectralBand band_;
  LevelCounts first_[kLevels] = {}, refine_[kLevels] = {};
  EobRun first_runs_[kLevels], refine_runs_[kLevels];
};

}  // namespace

std::vector<BandTallies> tally_bands(const ScanImage& image, int ci,
                                     const std::vector<SpectralBand>& bands) {
  const ScanImage::Component& comp = image.components[ci];
  std::vector<BandTallies> tallies(bands.size());
  std::vector<BandCoder> coders(bands.begin(), bands.end());
  jpeg_scan_info one{};
  one.comps_in_scan = 1;
  one.component_index[0] = ci;
  one.Ss = 1;
  one.Se = 63;
  unsigned interval = restart_interval_of(image, one);
  BlockEntries block;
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
      for (BandCoder& coder : coders) coder.code(block);
    }
  }
  for (std::size_t b = 0; b < bands.size(); ++b) {
    coders[b].end_runs();
    coders[b].put_into(scan_coding::ac_slot(comp.ac_table), &tallies[b]);
  }
  return tallies;
}
