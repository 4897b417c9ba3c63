// The scans a file will be written in, as the rate model needs them: the script's
// (progressive or a -scans file), or the one interleaved scan of a sequential file,
// and the order in which a scan meets the blocks of an iMCU row.
#pragma once

#include "compressor/trellis/block_geometry.h"

namespace trellis {

struct PlannedScan {
  int count;                         // components in the scan
  int component[MAX_COMPS_IN_SCAN];  // their indexes in the frame
  int ss, se, ah, al;
  unsigned restart_mcus;  // MCUs between restart markers; 0: none

  bool interleaved() const { return count > 1; }
  bool codes_dc_first() const { return ss == 0 && ah == 0; }
};

struct ScanPlan {
  int count;
  PlannedScan* scans;  // from JPOOL_IMAGE
};

// cinfo's scans, with the restart interval each will have.
ScanPlan plan_scans(j_compress_ptr cinfo, const BlockGeometry& geometry);

// Calls visit(slot, y, x, real, mcu_starts) for every block scan codes in iMCU row
// imcu, in the order the scan codes them: slot is the component's place in the scan,
// (y, x) the block's row within the iMCU row and its column, real false for a dummy
// block that fills an edge MCU, and mcu_starts true on the first block of each MCU.
template <typename Visit>
void for_each_scan_block(const PlannedScan& scan, const BlockGeometry& geometry, JDIMENSION imcu,
                         Visit&& visit) {
  if (!scan.interleaved()) {
    const ComponentLayout& layout = geometry.layout[scan.component[0]];
    for (int y = 0; y < layout.v_factor; ++y) {
      if (imcu * layout.v_factor + y >= layout.height_in_blocks) break;
      for (JDIMENSION x = 0; x < layout.width_in_blocks; ++x) visit(0, y, x, true, true);
    }
    return;
  }
  for (JDIMENSION mcu = 0; mcu < geometry.mcus_per_row; ++mcu) {
    bool first = true;
    for (int slot = 0; slot < scan.count; ++slot) {
      const ComponentLayout& layout = geometry.layout[scan.component[slot]];
      for (int y = 0; y < layout.v_factor; ++y) {
        const bool real_row = imcu * layout.v_factor + y < layout.height_in_blocks;
        for (int x = 0; x < layout.h_factor; ++x) {
          const JDIMENSION column = mcu * layout.h_factor + x;
          visit(slot, y, column, real_row && column < layout.width_in_blocks, first);
          first = false;
        }
      }
    }
  }
}

}  // namespace trellis
