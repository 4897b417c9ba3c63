#include "compressor/trellis/coefficient_passes.h"

#include <algorithm>
#include <cstring>

#include "codec/progress.h"
#include "compressor/trellis/forward_dct.h"
#include "compressor/trellis/lambda_choice.h"
#include "compressor/trellis/zigzag.h"

namespace trellis {

// Where the choice of DC values stands along one scan.
struct DcChain {
  int last_dc[MAX_COMPS_IN_SCAN];
  unsigned mcus_since_restart;
};

struct CoefficientPasses {
  j_compress_ptr cinfo;
  const BlockGeometry* geometry;
  jvirt_barray_ptr arrays[MAX_COMPONENTS];
  JBLOCKARRAY quantised[MAX_COMPONENTS];  // one iMCU row of blocks per component
  ComponentQuantiser quantiser[MAX_COMPONENTS];
  ComponentCosts* costs;  // per component
  ScanStatistics statistics;
  double activity_sum[MAX_COMPONENTS];  // of the log activities of real blocks
  long blocks[MAX_COMPONENTS];
  float mean_activity[MAX_COMPONENTS];
  DcChain* chains;  // one per scan, for those that code DC first
};

namespace {

template <typename T>
T* allocate(j_compress_ptr cinfo, std::size_t count) {
  return static_cast<T*>(
      (*cinfo->mem->alloc_large)(common_of(cinfo), JPOOL_IMAGE, sizeof(T) * count));
}

// The iMCU row imcu of every component's array.
void access_row(CoefficientPasses* passes, JDIMENSION imcu, bool writable, JBLOCKARRAY* rows) {
  j_compress_ptr cinfo = passes->cinfo;
  for (int c = 0; c < passes->geometry->components; ++c) {
    const JDIMENSION height = passes->geometry->layout[c].v_factor;
    rows[c] = (*cinfo->mem->access_virt_barray)(common_of(cinfo), passes->arrays[c], imcu * height,
                                                height, writable ? TRUE : FALSE);
  }
}

bool is_real_block(const ComponentLayout& layout, JDIMENSION imcu, int y, JDIMENSION x) {
  return imcu * layout.v_factor + y < layout.height_in_blocks && x < layout.width_in_blocks;
}

// Blocks outside the image are never coded (the library makes its own dummy blocks)
// but are kept zero, so that no stale memory reaches a temporary file.
void transform_component_row(CoefficientPasses* passes, const float* strip, int c, JDIMENSION imcu,
                             JBLOCKARRAY rows) {
  const ComponentLayout& layout = passes->geometry->layout[c];
  for (int y = 0; y < layout.v_factor; ++y) {
    for (JDIMENSION x = 0; x < layout.array_width; ++x) {
      JCOEF* block = rows[y][x];
      if (!is_real_block(layout, imcu, y, x)) {
        std::fill_n(block, kBlockSamples, JCOEF{0});
        continue;
      }
      forward_dct(strip + (y * kBlockSide) * std::size_t{layout.sample_width} + x * kBlockSide,
                  layout.sample_width, block);
      passes->activity_sum[c] += block_activity(block);
      passes->blocks[c]++;
    }
  }
}

void restart_dc_if_due(DcChain& chain, const PlannedScan& scan) {
  if (scan.restart_mcus != 0 && chain.mcus_since_restart == scan.restart_mcus) {
    chain = DcChain{};
  }
  chain.mcus_since_restart++;
}

// The rounded-down or rounded-up DC of block: the nearer one, or the one whose error
// plus the DC rate weight times the bits of its difference from last (after the
// scan's point transform) is smaller.
int choose_dc(const JCOEF* block, const ComponentQuantiser& quantiser, const ComponentCosts& costs,
              int last, bool rounding) {
  int low = 0, high = 0;
  dc_candidates(block, quantiser, &low, &high);
  auto cost = [&](int value) {
    if (rounding) return dc_error(block, quantiser, value);
    int difference = shift_down(value, costs.dc_shift) - last;
    return dc_error(block, quantiser, value) +
           quantiser.dc_lambda * costs.dc[magnitude_category(magnitude_of(difference))];
  };
  return cost(high) < cost(low) ? high : low;
}

// The DC values of a scan's blocks along the order it codes them; a dummy block
// repeats the last value.
void choose_dc_values(CoefficientPasses* passes, const PlannedScan& scan, DcChain& chain,
                      JDIMENSION imcu, JBLOCKARRAY const* raw, bool rounding) {
  auto visit = [&](int slot, int y, JDIMENSION x, bool real, bool starts) {
    if (starts) restart_dc_if_due(chain, scan);
    if (!real) return;
    const int c = scan.component[slot];
    const ComponentCosts& costs = passes->costs[c];
    int chosen =
        choose_dc(raw[c][y][x], passes->quantiser[c], costs, chain.last_dc[slot], rounding);
    passes->quantised[c][y][x][0] = static_cast<JCOEF>(chosen);
    chain.last_dc[slot] = shift_down(chosen, costs.dc_shift);
  };
  for_each_scan_block(scan, *passes->geometry, imcu, visit);
}

// How much a block hides: its own activity, or for a chroma block that of the luma
// blocks it covers, since a colour error shows against the brightness around it.
float masking_activity(const CoefficientPasses* passes, JBLOCKARRAY const* raw, JDIMENSION imcu,
                       int c, int y, JDIMENSION x) {
  const BlockGeometry& geometry = *passes->geometry;
  const ComponentLayout& layout = geometry.layout[c];
  if (c == 0) return block_activity(raw[c][y][x]);
  const ComponentLayout& luma = geometry.layout[0];
  const int rows = luma.v_factor / layout.v_factor, columns = luma.h_factor / layout.h_factor;
  float sum = 0;
  int count = 0;
  for (int dy = 0; dy < rows; ++dy) {
    for (int dx = 0; dx < columns; ++dx) {
      const int ly = y * rows + dy;
      const JDIMENSION lx = x * columns + dx;
      if (!is_real_block(luma, imcu, ly, lx)) continue;
      sum += block_activity(raw[0][ly][lx]);
      ++count;
    }
  }
  return count > 0 ? sum / count : passes->mean_activity[0];
}

void quantise_block(CoefficientPasses* passes, int c, const JCOEF* raw, float activity, JCOEF* out,
                    bool rounding) {
  const ComponentQuantiser& quantiser = passes->quantiser[c];
  if (rounding) {
    quantise_by_rounding(raw, quantiser, out);
    return;
  }
  const ComponentCosts& costs = passes->costs[c];
  const float lambda = quantiser.lambda * activity_factor(activity, passes->mean_activity[0]);
  for (int b = 0; b < costs.band_count; ++b)
    quantise_band(raw, quantiser, costs.band[b], lambda, out);
}

// Quantises iMCU row imcu of raw into passes->quantised and counts what it codes.
void quantise_row(CoefficientPasses* passes, JDIMENSION imcu, JBLOCKARRAY const* raw,
                  bool rounding) {
  const BlockGeometry& geometry = *passes->geometry;
  for (int c = 0; c < geometry.components; ++c) {
    const ComponentLayout& layout = geometry.layout[c];
    for (int y = 0; y < layout.v_factor; ++y) {
      for (JDIMENSION x = 0; x < layout.array_width; ++x) {
        JCOEF* out = passes->quantised[c][y][x];
        std::fill_n(out, kBlockSamples, JCOEF{0});
        if (!is_real_block(layout, imcu, y, x)) continue;
        float activity = rounding ? 0 : masking_activity(passes, raw, imcu, c, y, x);
        quantise_block(passes, c, raw[c][y][x], activity, out, rounding);
      }
    }
  }
  const ScanPlan& plan = passes->statistics.plan;
  for (int s = 0; s < plan.count; ++s) {
    if (plan.scans[s].codes_dc_first())
      choose_dc_values(passes, plan.scans[s], passes->chains[s], imcu, raw, rounding);
  }
  count_imcu_row(passes->cinfo, passes->statistics, geometry, passes->quantised, imcu);
}

void start_pass(CoefficientPasses* passes) {
  restart_counting(passes->statistics);
  std::fill_n(passes->chains, passes->statistics.plan.count, DcChain{});
}

void end_pass(CoefficientPasses* passes) {
  finish_counting(passes->statistics);
  price_symbols(passes->cinfo, passes->statistics, passes->costs);
  finish_extra_pass(common_of(passes->cinfo));
}

}  // namespace

CoefficientPasses* request_coefficient_passes(j_compress_ptr cinfo, const BlockGeometry& geometry,
                                              float lambda_scale) {
  auto* passes = allocate<CoefficientPasses>(cinfo, 1);
  *passes = CoefficientPasses{};
  passes->cinfo = cinfo;
  passes->geometry = &geometry;
  passes->costs = allocate<ComponentCosts>(cinfo, static_cast<std::size_t>(geometry.components));
  // Unpriced until the first pass ends; that pass rounds, but walks the DC chains.
  std::fill_n(passes->costs, geometry.components, ComponentCosts{});
  for (int c = 0; c < geometry.components; ++c) {
    const ComponentLayout& layout = geometry.layout[c];
    passes->arrays[c] =
        (*cinfo->mem->request_virt_barray)(common_of(cinfo), JPOOL_IMAGE, FALSE, layout.array_width,
                                           layout.array_height, layout.v_factor);
    passes->quantised[c] = (*cinfo->mem->alloc_barray)(common_of(cinfo), JPOOL_IMAGE,
                                                       layout.array_width, layout.v_factor);
  }
  choose_quantisers(cinfo, lambda_scale, passes->quantiser);
  return passes;
}

jvirt_barray_ptr* coefficient_arrays(CoefficientPasses* passes) { return passes->arrays; }

void transform_image(CoefficientPasses* passes, ColourSampler* sampler) {
  j_compress_ptr cinfo = passes->cinfo;
  const BlockGeometry& geometry = *passes->geometry;
  passes->statistics = start_statistics(cinfo, plan_scans(cinfo, geometry));
  passes->chains =
      allocate<DcChain>(cinfo, static_cast<std::size_t>(passes->statistics.plan.count));
  start_pass(passes);
  for (JDIMENSION imcu = 0; imcu < geometry.imcu_rows; ++imcu) {
    sample_next_imcu_row(sampler);
    JBLOCKARRAY rows[MAX_COMPONENTS];
    access_row(passes, imcu, true, rows);
    for (int c = 0; c < geometry.components; ++c)
      transform_component_row(passes, component_strip(sampler, c), c, imcu, rows[c]);
    quantise_row(passes, imcu, rows, true);
  }
  for (int c = 0; c < geometry.components; ++c) {
    passes->mean_activity[c] =
        passes->blocks[c] > 0 ? static_cast<float>(passes->activity_sum[c] / passes->blocks[c]) : 0;
  }
  end_pass(passes);
}

void quantise_image(CoefficientPasses* passes, bool final) {
  j_compress_ptr cinfo = passes->cinfo;
  const BlockGeometry& geometry = *passes->geometry;
  start_pass(passes);
  for (JDIMENSION imcu = 0; imcu < geometry.imcu_rows; ++imcu) {
    report_extra_pass_row(common_of(cinfo), imcu, geometry.imcu_rows);
    JBLOCKARRAY rows[MAX_COMPONENTS];
    access_row(passes, imcu, final, rows);
    // At rate weight 0 rounding is the answer; ties between two steps go as it says.
    quantise_row(passes, imcu, rows, passes->quantiser[0].lambda == 0);
    if (!final) continue;
    for (int c = 0; c < geometry.components; ++c) {
      const ComponentLayout& layout = geometry.layout[c];
      for (int y = 0; y < layout.v_factor; ++y)
        std::memcpy(rows[c][y], passes->quantised[c][y], sizeof(JBLOCK) * layout.array_width);
    }
  }
  end_pass(passes);
}

void announce_coefficient_passes(j_compress_ptr cinfo, int quantisation_passes) {
  for (int i = 0; i <= quantisation_passes; ++i) announce_extra_pass(common_of(cinfo));
}

}  // namespace trellis
