/*
 * Measures how many bytes JPEG scans take without writing them. Each scan gets a coder that turns
 * blocks into symbols and raw bits, and a sink that receives them; the same walks over the
 * coefficient arrays serve a sink that counts symbols and one that lays out bits. Counting comes
 * first, because the tallies yield the Huffman codes: the estimate works from the tallies alone,
 * while the exact size needs a second walk with those codes. Single-component scans share a walk
 * per component, and scans of several components are walked one at a time. Markers that set the
 * restart interval are counted separately, over a whole script.
 */
#include "transformer/engine/scan_size_estimate.h"

#include <algorithm>

#include "transformer/engine/scan_coding.h"

namespace {

using scan_coding::BlockView;
using scan_coding::ScanCoder;
using scan_coding::ScanKind;

constexpr long kRestartMarkerBytes = 2;
// Marker, length and interval, two bytes each.
constexpr long kDriBytes = 6;
// The interval is a 16-bit field in the file.
constexpr unsigned kLongestInterval = 65535;

// Marker, length, component count, two bytes for each component, then three for Ss, Se and the
// Ah/Al pair: 10 bytes for one component, 14 for three.
long sos_bytes(const jpeg_scan_info& scan) { return 2 + 2 + 1 + 2L * scan.comps_in_scan + 3; }

// The tables a scan sends symbols to; a table two components share counts once.
std::vector<int> table_slots(const ScanImage& image, const jpeg_scan_info& scan) {
  // A DC refinement scan adds no slot at all, since it sends only raw bits; a sequential scan adds
  // both a DC and an AC slot for each component.
  ScanKind kind = scan_coding::kind_of(scan);
  std::vector<int> slots;
  auto add = [&](int slot) {
    if (std::find(slots.begin(), slots.end(), slot) == slots.end()) slots.push_back(slot);
  };
  for (int i = 0; i < scan.comps_in_scan; ++i) {
    const ScanImage::Component& comp = image.components[scan.component_index[i]];
    if (kind == ScanKind::Sequential || kind == ScanKind::DcFirst) add(comp.dc_table);
    if (kind != ScanKind::DcFirst && kind != ScanKind::DcRefine)
      add(scan_coding::ac_slot(comp.ac_table));
  }
  return slots;
}

}  // namespace

unsigned restart_interval_of(const ScanImage& image, const jpeg_scan_info& scan) {
  if (image.restart_in_rows <= 0) return image.restart_interval;
  // In a scan of one component an MCU is a single block, so a row is counted in that component's
  // own blocks. With 100 blocks and 50 MCUs across, one row is an interval of 100 in such a scan
  // but 50 in an interleaved one.
  long per_row = scan.comps_in_scan == 1
                     ? static_cast<long>(image.components[scan.component_index[0]].width_blocks)
                     : static_cast<long>(image.mcus_across);
  return static_cast<unsigned>(std::min<long>(per_row * image.restart_in_rows, kLongestInterval));
}

namespace {

// FALSE asks for read-only access. The returned pointers hold only until the next access to the
// same array, so the walks fetch rows as they reach them.
JBLOCKARRAY block_rows(const ScanImage& image, const ScanImage::Component& comp, JDIMENSION first,
                       JDIMENSION count) {
  return (*image.owner->mem->access_virt_barray)(image.owner, comp.blocks, first, count, FALSE);
}

// One scan's coder and where its symbols go.
template <typename Sink>
struct Lane {
  ScanCoder<Sink> coder;
  // Not owned; the sink has to outlive the walk and must not move during it.
  Sink* sink;
};

template <typename Sink>
Lane<Sink> lane_for(const ScanImage& image, const jpeg_scan_info& scan, Sink* sink) {
  int dc[MAX_COMPS_IN_SCAN], ac[MAX_COMPS_IN_SCAN];
  for (int i = 0; i < scan.comps_in_scan; ++i) {
    dc[i] = image.components[scan.component_index[i]].dc_table;
    ac[i] = image.components[scan.component_index[i]].ac_table;
  }
  return {ScanCoder<Sink>(scan, dc, ac), sink};
}

// The blocks of one component in raster order, as every scan of that component
// alone reads them, each block to every lane.
template <typename Sink>
void walk_component(const ScanImage& image, int ci, unsigned interval,
                    std::vector<Lane<Sink>>& lanes) {
  const ScanImage::Component& comp = image.components[ci];
  // One lane that needs AC makes the full load necessary for all; when every lane codes DC alone,
  // the cheaper load is enough.
  bool load_ac = std::any_of(lanes.begin(), lanes.end(),
                             [](const Lane<Sink>& lane) { return lane.coder.needs_ac(); });
  BlockView view;
  unsigned in_interval = 0;
  for (JDIMENSION by = 0; by < comp.height_blocks; ++by) {
    JBLOCKROW row = block_rows(image, comp, by, 1)[0];
    for (JDIMENSION bx = 0; bx < comp.width_blocks; ++bx) {
      // Tested before a block is coded, so no restart follows the last one: 10 blocks at interval
      // 4 restart before the 5th and the 9th. An interval of 0 means none.
      if (interval != 0 && in_interval == interval) {
        for (Lane<Sink>& lane : lanes) lane.coder.restart(*lane.sink);
        in_interval = 0;
      }
      ++in_interval;
      if (load_ac) view.load(row[bx]); else view.load_dc(row[bx]);
      for (Lane<Sink>& lane : lanes) lane.coder.code(0, view, *lane.sink);
    }
  }
  for (Lane<Sink>& lane : lanes) lane.coder.finish(*lane.sink);
}

// The MCUs of a scan of several components. Blocks that pad an MCU past a
// component's edge hold no AC coefficients and the DC of the block coded before
// them, so they cost the least they can.
template <typename Sink>
void walk_interleaved(const ScanImage& image, const jpeg_scan_info& scan, unsigned interval,
                      Lane<Sink>& lane) {
  BlockView view, padding{};
  // The DC is the one value of a padding block that can be nonzero, so position 0 is set once and
  // only the DC and the count change later.
  padding.nonzero[0] = 0;
  const bool load_ac = lane.coder.needs_ac();
  int previous_dc[MAX_COMPS_IN_SCAN] = {};
  unsigned in_interval = 0;
  JBLOCKARRAY rows[MAX_COMPS_IN_SCAN];
  for (JDIMENSION my = 0; my < image.mcus_down; ++my) {
    for (int slot = 0; slot < scan.comps_in_scan; ++slot) {
      const ScanImage::Component& comp = image.components[scan.component_index[slot]];
      JDIMENSION first = my * comp.v;
      // The last MCU row may reach below the component: with 5 block rows and v 2, the third MCU
      // row fetches one row and pads the other. If nothing is left the pointer is null, and the
      // bounds test below keeps it from being read.
      rows[slot] = first < comp.height_blocks
                       ? block_rows(image, comp, first,
                                    std::min<JDIMENSION>(comp.v, comp.height_blocks - first))
                       : nullptr;
    }
    for (JDIMENSION mx = 0; mx < image.mcus_across; ++mx) {
      if (interval != 0 && in_interval == interval) {
        lane.coder.restart(*lane.sink);
        in_interval = 0;
      }
      ++in_interval;
      for (int slot = 0; slot < scan.comps_in_scan; ++slot) {
        const ScanImage::Component& comp = image.components[scan.component_index[slot]];
        for (int yy = 0; yy < comp.v; ++yy) {
          JDIMENSION by = my * comp.v + yy;
          for (int xx = 0; xx < comp.h; ++xx) {
            JDIMENSION bx = mx * comp.h + xx;
            if (bx < comp.width_blocks && by < comp.height_blocks) {
              if (load_ac) view.load(rows[slot][yy][bx]); else view.load_dc(rows[slot][yy][bx]);
              // Kept per component and across MCU rows, so that padding repeats the DC of the
              // right component.
              previous_dc[slot] = view.zz[0];
              lane.coder.code(slot, view, *lane.sink);
            } else {
              padding.zz[0] = static_cast<JCOEF>(previous_dc[slot]);
              padding.nonzero_count = previous_dc[slot] != 0;
              lane.coder.code(slot, padding, *lane.sink);
            }
          }
        }
      }
    }
  }
  lane.coder.finish(*lane.sink);
}

// Walks every scan once: the scans of each single component together, the others
// one by one. make_sink gives scan i its sink.
template <typename Sink, typename MakeSink>
void walk_scans(const ScanImage& image, const std::vector<jpeg_scan_info>& scans,
                MakeSink make_sink) {
  for (int ci = 0; ci < image.component_count; ++ci) {
    std::vector<Lane<Sink>> lanes;
    unsigned interval = 0;
    for (std::size_t i = 0; i < scans.size(); ++i) {
      if (scans[i].comps_in_scan != 1 || scans[i].component_index[0] != ci) continue;
      lanes.push_back(lane_for(image, scans[i], make_sink(i)));
      // Every lane here gives the same value, because for a single-component scan the interval
      // depends on the component and the image, not on band or depth.
      interval = restart_interval_of(image, scans[i]);
    }
    if (!lanes.empty()) walk_component(image, ci, interval, lanes);
  }
  for (std::size_t i = 0; i < scans.size(); ++i) {
    if (scans[i].comps_in_scan == 1) continue;
    Lane<Sink> lane = lane_for(image, scans[i], make_sink(i));
    walk_interleaved(image, scans[i], restart_interval_of(image, scans[i]), lane);
  }
}

// Counts symbols into a tally.
struct TallySink {
  static constexpr bool kLaysOutBits = false;
  ScanTally* tally;
  void symbol(int slot, int symbol) { ++tally->counts(slot)[symbol]; }
  // The value does not matter to a count; only the number of bits does.
  void bits(int count, unsigned) { tally->raw_bits += count; }
  void restart() { ++tally->restarts; }
  void finish() {}
};

// Lays the bits out in bytes as the encoder does: 1-bits pad the last byte before
// each restart marker and at the end, and every 0xFF byte gets a 0 byte after it.
class ByteSink {
 public:
  static constexpr bool kLaysOutBits = true;
  explicit ByteSink(const std::array<HuffmanCode, 8>* codes) : codes_(codes) {}
  void symbol(int slot, int symbol) { bits((*codes_)[slot].length[symbol], (*codes_)[slot].code[symbol]); }
  void bits(int count, unsigned value) {
    // Nothing is masked here, so value must fit in count bits. Fewer than 8 bits wait between
    // calls; older bits stay above them in the buffer, do no harm and are shifted out in time.
    buffer_ = (buffer_ << count) | value;
    filled_ += count;
    while (filled_ >= 8) {
      filled_ -= 8;
      ++bytes_;
      stuffed_ += ((buffer_ >> filled_) & 0xFF) == 0xFF;
    }
  }
  void restart() {
    pad();
    ++restarts_;
  }
  void finish() { pad(); }
  long bytes() const { return static_cast<long>(bytes_ + stuffed_) + restarts_ * kRestartMarkerBytes; }

 private:
  void pad() {
    // With 3 bits waiting this adds five 1-bits, value 31; on a byte boundary it adds nothing.
    // Going through bits means that a padded byte which comes out as 0xFF is stuffed too.
    if (filled_ != 0) bits(8 - filled_, (1u << (8 - filled_)) - 1);
  }
  const std::array<HuffmanCode, 8>* codes_;
  std::uint64_t buffer_ = 0;
  int filled_ = 0;
  std::uint64_t bytes_ = 0, stuffed_ = 0;
  long restarts_ = 0;
};

}  // namespace

// Writes the largest sampling factors and the block counts into destination. scan_image_of reads
// these fields, so they must be set before it is called.
void set_block_geometry(j_compress_ptr destination) {
  int largest_h = 1, largest_v = 1;
  for (int ci = 0; ci < destination->num_components; ++ci) {
    largest_h = std::max(largest_h, destination->comp_info[ci].h_samp_factor);
    largest_v = std::max(largest_v, destination->comp_info[ci].v_samp_factor);
  }
  destination->max_h_samp_factor = largest_h;
  destination->max_v_samp_factor = largest_v;
  // Rounds up, as a partly covered block still counts. At 100 pixels and a largest factor of 2, a
  // component with factor 2 has (200 + 15) / 16 = 13 blocks, one with factor 1 has 7.
  auto blocks = [](JDIMENSION pixels, int factor, int largest) {
    long across = static_cast<long>(DCTSIZE) * largest;
    return static_cast<JDIMENSION>((static_cast<long>(pixels) * factor + across - 1) / across);
  };
  for (int ci = 0; ci < destination->num_components; ++ci) {
    jpeg_component_info& comp = destination->comp_info[ci];
    comp.width_in_blocks = blocks(destination->image_width, comp.h_samp_factor, largest_h);
    comp.height_in_blocks = blocks(destination->image_height, comp.v_samp_factor, largest_v);
  }
}

// Copies geometry but not coefficients: the image refers to the arrays and to owner, whose memory
// manager gives access to them, so both must outlive it.
ScanImage scan_image_of(j_compress_ptr destination, j_common_ptr owner, jvirt_barray_ptr* arrays) {
  ScanImage image{};
  image.owner = owner;
  image.component_count = destination->num_components;
  for (int ci = 0; ci < destination->num_components; ++ci) {
    const jpeg_component_info& comp = destination->comp_info[ci];
    image.components[ci] = {arrays[ci], comp.width_in_blocks, comp.height_in_blocks,
                            comp.h_samp_factor, comp.v_samp_factor, comp.dc_tbl_no,
                            comp.ac_tbl_no};
  }
  long mcu_width = DCTSIZE * destination->max_h_samp_factor;
  long mcu_height = DCTSIZE * destination->max_v_samp_factor;
  // Also rounded up, so MCUs can cover more blocks than a component has: 100 pixels in MCUs of 16
  // make 7, which is 14 blocks at factor 2 where 13 exist. The walk pads the difference.
  image.mcus_across = static_cast<JDIMENSION>((destination->image_width + mcu_width - 1) / mcu_width);
  image.mcus_down = static_cast<JDIMENSION>((destination->image_height + mcu_height - 1) / mcu_height);
  image.restart_interval = destination->restart_interval;
  image.restart_in_rows = destination->restart_in_rows;
  return image;
}

std::vector<ScanTally> tally_scans(const ScanImage& image, const std::vector<jpeg_scan_info>& scans) {
  // Sized at once, so the pointers the sinks hold to their tallies stay valid.
  std::vector<ScanTally> tallies(scans.size());
  std::vector<TallySink> sinks(scans.size());
  for (std::size_t i = 0; i < scans.size(); ++i) sinks[i].tally = &tallies[i];
  walk_scans<TallySink>(image, scans, [&](std::size_t i) { return &sinks[i]; });
  return tallies;
}

long approximate_scan_bytes(const jpeg_scan_info& scan, const ScanTally& tally) {
  long bytes = sos_bytes(scan);
  std::uint64_t bits = tally.raw_bits;
  for (const auto& table : tally.tables) {
    const SymbolCounts& counts = table.second;
    HuffmanCode code = optimal_huffman_code(counts);
    bits += coded_bits(counts, code);
    bytes += huffman_table_marker_bytes(code);
  }
  // Each stretch between restarts is charged 4 bits of padding, and one data byte in 256 is
  // expected to be 0xFF and need stuffing. 80000 bits without restarts give 80004 / 8 = 10000
  // bytes plus 39 stuffed. Tables and scan header are counted in full beforehand.
  std::uint64_t data = (bits + 4 * static_cast<std::uint64_t>(tally.restarts + 1)) / 8;
  return bytes + static_cast<long>(data + data / 256) + tally.restarts * kRestartMarkerBytes;
}

// tallies[i] must be the count of scans[i]: the codes come from it, and a symbol missing there
// would have no code when the walk lays it out.
std::vector<long> exact_scan_bytes(const ScanImage& image, const std::vector<jpeg_scan_info>& scans,
                                   const std::vector<ScanTally>& tallies) {
  // Full size from the start, since each sink keeps a pointer into it.
  std::vector<std::array<HuffmanCode, 8>> codes(scans.size());
  std::vector<long> bytes(scans.size());
  for (std::size_t i = 0; i < scans.size(); ++i) {
    bytes[i] = sos_bytes(scans[i]);
    for (int slot : table_slots(image, scans[i])) {
      codes[i][slot] = optimal_huffman_code(tallies[i].counts(slot));
      bytes[i] += huffman_table_marker_bytes(codes[i][slot]);
    }
  }
  std::vector<ByteSink> sinks;
  sinks.reserve(scans.size());
  for (std::size_t i = 0; i < scans.size(); ++i) sinks.emplace_back(&codes[i]);
  walk_scans<ByteSink>(image, scans, [&](std::size_t i) { return &sinks[i]; });
  for (std::size_t i = 0; i < scans.size(); ++i) bytes[i] += sinks[i].bytes();
  return bytes;
}

long restart_marker_bytes(const ScanImage& image, const std::vector<jpeg_scan_info>& scans) {
  long bytes = 0;
  // Starts at 0, the state before any interval is set, so scripts without restarts cost nothing.
  // Each change costs one marker, a return to 0 included: intervals 0, 100, 100, 50 give 12 bytes.
  // The restart markers themselves are counted with each scan.
  unsigned given = 0;
  for (const jpeg_scan_info& scan : scans) {
    unsigned interval = restart_interval_of(image, scan);
    if (interval != given) bytes += kDriBytes;
    given = interval;
  }
  return bytes;
}

long script_bytes(const ScanImage& image, const std::vector<jpeg_scan_info>& scans) {
  // Walks the coefficients twice, once to count and once to lay out the bits.
  std::vector<long> each = exact_scan_bytes(image, scans, tally_scans(image, scans));
  long total = restart_marker_bytes(image, scans);
  for (long bytes : each) total += bytes;
  return total;
}
