/*
 * Turns the scan script on cinfo, or its absence, into a list of scans whose restart intervals are
 * in MCUs; each interval is worked out last because it depends on the scan's components.
 */
#include "compressor/trellis/scan_plan.h"

#include <algorithm>

namespace trellis {

namespace {

constexpr unsigned kLongestRestartInterval = 65535;

// -restart N in rows counts the scan's own MCU rows.
unsigned restart_mcus_of(j_compress_ptr cinfo, const BlockGeometry& geometry,
                         const PlannedScan& scan) {
  if (cinfo->restart_in_rows <= 0) return cinfo->restart_interval;
  // A scan of one component has one block per MCU, so its row is as many MCUs as the component is
  // blocks wide.
  const unsigned long row_mcus = scan.interleaved()
                                     ? geometry.mcus_per_row
                                     : geometry.layout[scan.component[0]].width_in_blocks;
  // The file stores the interval in 16 bits: 10 rows of 8000 MCUs give 65535, not 80000.
  return static_cast<unsigned>(
      std::min<unsigned long>(cinfo->restart_in_rows * row_mcus, kLongestRestartInterval));
}

}  // namespace

ScanPlan plan_scans(j_compress_ptr cinfo, const BlockGeometry& geometry) {
  const bool scripted = cinfo->scan_info != nullptr && cinfo->num_scans > 0;
  ScanPlan plan{scripted ? cinfo->num_scans : 1, nullptr};
  plan.scans = static_cast<PlannedScan*>((*cinfo->mem->alloc_small)(
      common_of(cinfo), JPOOL_IMAGE, sizeof(PlannedScan) * static_cast<std::size_t>(plan.count)));
  for (int s = 0; s < plan.count; ++s) {
    PlannedScan& scan = plan.scans[s];
    // Pool memory arrives uninitialised; the zeros also serve as ss, ah and al of the sequential
    // scan.
    scan = PlannedScan{};
    if (scripted) {
      const jpeg_scan_info& info = cinfo->scan_info[s];
      scan.count = info.comps_in_scan;
      std::copy_n(info.component_index, info.comps_in_scan, scan.component);
      scan.ss = info.Ss;
      scan.se = info.Se;
      scan.ah = info.Ah;
      scan.al = info.Al;
    } else {
      scan.count = geometry.components;
      for (int c = 0; c < scan.count; ++c) scan.component[c] = c;
      scan.se = kBlockSamples - 1;
    }
    scan.restart_mcus = restart_mcus_of(cinfo, geometry, scan);
  }
  return plan;
}

}  // namespace trellis
