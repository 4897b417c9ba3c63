// What the entropy coder does with each block of a scan, told to a sink as symbols
// (for a table) and raw bits, without the library: the same walk counts the symbols
// of a candidate scan and, once its codes are known, lays out its exact bits.
// Progressive scans follow the format's procedures for the four scan kinds.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/jpeg.h"

namespace scan_coding {

// The zigzag order: entry k is the natural-order index of the k-th coefficient.
constexpr int kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The longest run of blocks one EOB symbol can end, and the most correction bits a
// refinement scan holds back for a run before it ends the run early (the library
// keeps them in a buffer of its own of that size).
constexpr unsigned kLongestEobRun = 0x7FFF;
constexpr std::size_t kHeldCorrectionBits = 1000 - 64 + 1;

// Tables a scan's symbols go to: a component's DC table number, or 4 + its AC one.
constexpr int kTableSlots = 8;
constexpr int ac_slot(int table) { return 4 + table; }

inline int bit_length(unsigned value) {
  return value == 0 ? 0 : 32 - __builtin_clz(value);
}

// The size half of an AC symbol. A damaged file can hold coefficients of 16 bits,
// which no symbol can carry: the library refuses them when it encodes, and until
// then they count as the largest size.
inline int symbol_size(int size) { return size < 16 ? size : 15; }

// Correction bits waiting for the symbol they go out after. A sink that only counts
// them (kLaysOutBits false) needs their number alone.
template <bool kKeepsBits>
class HeldBits {
 public:
  void push(std::uint8_t bit) { bits_.push_back(bit); }
  bool empty() const { return bits_.empty(); }
  std::size_t size() const { return bits_.size(); }
  void take(HeldBits& other) {
    bits_.insert(bits_.end(), other.bits_.begin(), other.bits_.end());
    other.bits_.clear();
  }
  template <typename Sink>
  void put(Sink& sink) {
    for (std::uint8_t bit : bits_) sink.bits(1, bit);
    bits_.clear();
  }

 private:
  std::vector<std::uint8_t> bits_;
};

template <>
class HeldBits<false> {
 public:
  void push(std::uint8_t) { ++count_; }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  void take(HeldBits& other) {
    count_ += other.count_;
    other.count_ = 0;
  }
  template <typename Sink>
  void put(Sink& sink) {
    if (count_ != 0) sink.bits(static_cast<int>(count_), 0);
    count_ = 0;
  }

 private:
  std::size_t count_ = 0;
};

// One block in zigzag order, and where its nonzero coefficients are.
struct BlockView {
  JCOEF zz[64];
  std::uint8_t nonzero[64];
  int nonzero_count;

  void load(const JCOEF* natural) {
    nonzero_count = 0;
    for (int k = 0; k < 64; ++k) {
      JCOEF v = natural[kZigzag[k]];
      zz[k] = v;
      nonzero[nonzero_count] = static_cast<std::uint8_t>(k);
      nonzero_count += v != 0;
    }
  }
  void load_dc(const JCOEF* natural) { zz[0] = natural[0]; }
};

enum class ScanKind { Sequential, DcFirst, DcRefine, AcFirst, AcRefine };

inline ScanKind kind_of(const jpeg_scan_info& scan) {
  if (scan.Ss == 0 && scan.Se > 0) return ScanKind::Sequential;
  if (scan.Ss == 0) return scan.Ah == 0 ? ScanKind::DcFirst : ScanKind::DcRefine;
  return scan.Ah == 0 ? ScanKind::AcFirst : ScanKind::AcRefine;
}

// The coder of one scan; slot is a component's place in the scan.
template <typename Sink>
class ScanCoder {
 public:
  ScanCoder(const jpeg_scan_info& scan, const int* dc_tables, const int* ac_tables)
      : kind_(kind_of(scan)), ss_(scan.Ss), se_(scan.Se), al_(scan.Al) {
    for (int i = 0; i < scan.comps_in_scan; ++i) {
      dc_slot_[i] = dc_tables[i];
      ac_slot_[i] = ac_slot(ac_tables[i]);
    }
  }

  bool needs_ac() const { return kind_ != ScanKind::DcFirst && kind_ != ScanKind::DcRefine; }

  void code(int slot, const BlockView& block, Sink& sink) {
    switch (kind_) {
      case ScanKind::Sequential: code_dc(slot, block, sink); code_sequential_ac(slot, block, sink); break;
      case ScanKind::DcFirst: code_dc(slot, block, sink); break;
      case ScanKind::DcRefine: sink.bits(1, static_cast<unsigned>(block.zz[0] >> al_) & 1); break;
      case ScanKind::AcFirst: code_ac_first(slot, block, sink); break;
      case ScanKind::AcRefine: code_ac_refine(slot, block, sink); break;
    }
  }

  // Between restart intervals: the coder starts afresh.
  void restart(Sink& sink) {
    end_eob_run(sink);
    sink.restart();
    for (int& last : last_dc_) last = 0;
  }

  void finish(Sink& sink) {
    end_eob_run(sink);
    sink.finish();
  }

 private:
  static unsigned value_bits(int value, int size) {
    return static_cast<unsigned>(value < 0 ? value - 1 : value) & ((1u << size) - 1);
  }

  void code_dc(int slot, const BlockView& block, Sink& sink) {
    int value = block.zz[0] >> al_;
    int diff = value - last_dc_[slot];
    last_dc_[slot] = value;
    int size = bit_length(static_cast<unsigned>(std::abs(diff)));
    sink.symbol(dc_slot_[slot], size);
    if (size != 0) sink.bits(size, value_bits(diff, size));
  }

  void code_sequential_ac(int slot, const BlockView& block, Sink& sink) {
    int last = 0;
    for (int i = 0; i < block.nonzero_count; ++i) {
      int k = block.nonzero[i];
      if (k == 0) continue;
      int run = k - last - 1;
      for (; run > 15; run -= 16) sink.symbol(ac_slot_[slot], 0xF0);
      int value = block.zz[k];
      int size = bit_length(static_cast<unsigned>(std::abs(value)));
      sink.symbol(ac_slot_[slot], (run << 4) + symbol_size(size));
      sink.bits(size, value_bits(value, size));
      last = k;
    }
    if (last < 63) sink.symbol(ac_slot_[slot], 0);
  }

  // The band's first nonzero entry.
  int band_start(const BlockView& block) const {
    int i = 0;
    while (i < block.nonzero_count && block.nonzero[i] < ss_) ++i;
    return i;
  }

  void code_ac_first(int slot, const BlockView& block, Sink& sink) {
    int last = ss_ - 1;
    for (int i = band_start(block); i < block.nonzero_count && block.nonzero[i] <= se_; ++i) {
      int k = block.nonzero[i];
      int value = block.zz[k];
      unsigned magnitude = static_cast<unsigned>(std::abs(value)) >> al_;
      if (magnitude == 0) continue;
      end_eob_run(sink);
      int run = k - last - 1;
      for (; run > 15; run -= 16) sink.symbol(ac_slot_[slot], 0xF0);
      int size = bit_length(magnitude);
      sink.symbol(ac_slot_[slot], (run << 4) + symbol_size(size));
      unsigned bits = value < 0 ? ~magnitude : magnitude;
      sink.bits(size, bits & ((1u << size) - 1));
      last = k;
    }
    if (last < se_) extend_eob_run(sink, slot);
  }

  // The last coefficient of the band that becomes nonzero in this scan, or -1.
  int last_newly_nonzero(int first, const BlockView& block) const {
    int found = -1;
    for (int i = first; i < block.nonzero_count && block.nonzero[i] <= se_; ++i)
      if ((std::abs(block.zz[block.nonzero[i]]) >> al_) == 1) found = block.nonzero[i];
    return found;
  }

  void code_ac_refine(int slot, const BlockView& block, Sink& sink) {
    int first = band_start(block);
    int end = last_newly_nonzero(first, block);
    int run = 0, last = ss_ - 1;
    for (int i = first; i < block.nonzero_count && block.nonzero[i] <= se_; ++i) {
      int k = block.nonzero[i];
      int value = block.zz[k];
      unsigned magnitude = static_cast<unsigned>(std::abs(value)) >> al_;
      if (magnitude == 0) continue;
      run += k - last - 1;
      last = k;
      while (run > 15 && k <= end) {
        end_eob_run(sink);
        sink.symbol(ac_slot_[slot], 0xF0);
        run -= 16;
        block_bits_.put(sink);
      }
      if (magnitude > 1) {
        block_bits_.push(static_cast<std::uint8_t>(magnitude & 1));
        continue;
      }
      end_eob_run(sink);
      sink.symbol(ac_slot_[slot], (run << 4) + 1);
      sink.bits(1, value < 0 ? 0 : 1);
      block_bits_.put(sink);
      run = 0;
    }
    run += se_ - last;
    if (run > 0 || !block_bits_.empty()) {
      run_bits_.take(block_bits_);
      extend_eob_run(sink, slot);
    }
  }

  void extend_eob_run(Sink& sink, int slot) {
    eob_slot_ = ac_slot_[slot];
    if (++eob_run_ == kLongestEobRun || run_bits_.size() > kHeldCorrectionBits)
      end_eob_run(sink);
  }

  void end_eob_run(Sink& sink) {
    if (eob_run_ == 0) return;
    int size = bit_length(eob_run_) - 1;
    sink.symbol(eob_slot_, size << 4);
    if (size != 0) sink.bits(size, eob_run_ & ((1u << size) - 1));
    eob_run_ = 0;
    run_bits_.put(sink);
  }

  ScanKind kind_;
  int ss_, se_, al_;
  int dc_slot_[MAX_COMPS_IN_SCAN] = {};
  int ac_slot_[MAX_COMPS_IN_SCAN] = {};
  int last_dc_[MAX_COMPS_IN_SCAN] = {};
  unsigned eob_run_ = 0;
  int eob_slot_ = 0;
  HeldBits<Sink::kLaysOutBits> block_bits_;  // waiting for the block's next symbol
  HeldBits<Sink::kLaysOutBits> run_bits_;    // those of the blocks the EOB run holds
};

}  // namespace scan_coding
