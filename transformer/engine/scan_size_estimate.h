// The size of scans before they are written: each scan's symbols are counted, its
// optimal tables built as the library builds them, and its bits laid out to count
// the bytes the library stuffs and pads, so that the bytes of a whole script are
// known exactly without encoding it.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "codec/jpeg.h"
#include "transformer/engine/huffman_lengths.h"

// The destination's components as the encoder reads them: the arrays it writes,
// whose blocks live in the memory of owner (the source object).
struct ScanImage {
  struct Component {
    jvirt_barray_ptr blocks;
    JDIMENSION width_blocks, height_blocks;
    int h, v;
    int dc_table, ac_table;
  };
  j_common_ptr owner;
  int component_count;
  Component components[MAX_COMPONENTS];
  JDIMENSION mcus_across, mcus_down;  // of a scan of every component
  unsigned restart_interval;          // in MCUs, or 0
  int restart_in_rows;                // when set, the interval is this many MCU rows
};

// Before jpeg_write_coefficients, once its size and components are final: sets the
// destination's largest sampling factors and each component's size in blocks as
// the library will, so that the engine can fill the arrays and the estimator read
// them before the library starts.
void set_block_geometry(j_compress_ptr destination);

// After set_block_geometry is set (its components' sizes in blocks and the
// largest sampling factors): the image jpeg_write_coefficients will write from arrays.
ScanImage scan_image_of(j_compress_ptr destination, j_common_ptr owner, jvirt_barray_ptr* arrays);

// A scan's restart interval in its own MCUs (one block each in a scan of one
// component), or 0.
unsigned restart_interval_of(const ScanImage& image, const jpeg_scan_info& scan);

// The symbols one scan sends to each of its tables, and what goes around them.
struct ScanTally {
  // By table slot (DC table n, or 4 + AC table n): only those the scan uses, as
  // most scans use one.
  std::vector<std::pair<int, SymbolCounts>> tables;
  std::uint64_t raw_bits = 0;  // value, sign and correction bits
  long restarts = 0;           // restart markers inside the scan

  SymbolCounts& counts(int slot) {
    for (auto& table : tables)
      if (table.first == slot) return table.second;
    tables.emplace_back(slot, SymbolCounts{});
    return tables.back().second;
  }
  const SymbolCounts& counts(int slot) const {
    static const SymbolCounts kNone{};
    for (const auto& table : tables)
      if (table.first == slot) return table.second;
    return kNone;
  }
};

// One tally for each scan, in order. Each component's single-component scans are
// counted in one walk over its blocks.
std::vector<ScanTally> tally_scans(const ScanImage& image, const std::vector<jpeg_scan_info>& scans);

// A scan's bytes from its tally alone: its tables, its SOS marker, its coded bits
// padded at every restart, its restart markers, and stuffing at the rate of bytes
// that are 0xFF by chance. Close to exact_scan_bytes; for ranking candidates.
long approximate_scan_bytes(const jpeg_scan_info& scan, const ScanTally& tally);

// Each scan's bytes as the library writes them with tables optimized for it: its
// DHT markers, its SOS marker, its entropy-coded data with the 0xFF bytes stuffed
// and the padding before every restart marker and at its end, and its RSTn markers.
std::vector<long> exact_scan_bytes(const ScanImage& image, const std::vector<jpeg_scan_info>& scans,
                                   const std::vector<ScanTally>& tallies);

// The DRI markers a script adds: one before each scan whose interval differs from
// the one last given.
long restart_marker_bytes(const ScanImage& image, const std::vector<jpeg_scan_info>& scans);

// The exact bytes between the frame header and the EOI marker when the library
// writes image with scans and optimized tables.
long script_bytes(const ScanImage& image, const std::vector<jpeg_scan_info>& scans);
