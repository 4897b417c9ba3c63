#include "compressor/trellis/lambda_choice.h"

#include <algorithm>
#include <cmath>

#include "compressor/trellis/forward_dct.h"

namespace trellis {

namespace {

// Tuned by measurement (bench/quality, Butteraugli and SSIM alike): the rate weight
// in units of the squared mean step of the table, at the mean luminance steps of
// qualities 92, 85 and 75, held beyond them. Fine tables take a heavier weight: at
// 92 SSIM per byte is best near 0.048, where Butteraugli still gains well.
struct LambdaPoint {
  float mean_step;
  float factor;
};
constexpr LambdaPoint kLambdaByStep[] = {{9.3f, 0.048f}, {17.3f, 0.0275f}, {28.9f, 0.0225f}};

// A coefficient's squared error counts (mean step / its step)^kErrorExponent: halfway
// between plain squared error (0), which spends bits where the table is fine, and
// error in steps (1), which trusts the table's shape wholly.
constexpr float kErrorExponent = 0.5f;
// Chroma is down-sampled and its errors are spread by the decoder's up-sampling, and
// both scores are kinder to a sharp colour edge kept than to bits saved on it.
constexpr float kChromaShare = 0.75f;
// A DC choice moves the whole block: it is taken near rounding.
constexpr float kDcShare = 0.25f;
// Busy blocks hide error (SSIM's contrast masking): the rate weight grows with the
// block's variance, plus half SSIM's stabiliser (0.03 x 255)^2, to this power,
// against the geometric mean of the luminance blocks (chroma blocks take the
// activity of the luminance they cover).
constexpr float kActivityExponent = 0.65f;
constexpr float kActivityFloor = 29.0f;

float mean_step(const JQUANT_TBL& table) {
  float sum = 0;
  for (int k = 0; k < kBlockSamples; ++k) sum += table.quantval[k];
  return sum / kBlockSamples;
}

float lambda_factor_at(float step) {
  const LambdaPoint* points = kLambdaByStep;
  constexpr int count = sizeof kLambdaByStep / sizeof kLambdaByStep[0];
  if (step <= points[0].mean_step) return points[0].factor;  // finer tables: as at 92
  for (int i = 1; i < count; ++i) {
    if (step <= points[i].mean_step) {
      float t = (step - points[i - 1].mean_step) / (points[i].mean_step - points[i - 1].mean_step);
      return points[i - 1].factor + t * (points[i].factor - points[i - 1].factor);
    }
  }
  return points[count - 1].factor;
}

const JQUANT_TBL& table_of(j_compress_ptr cinfo, int c) {
  const JQUANT_TBL* table = cinfo->quant_tbl_ptrs[cinfo->comp_info[c].quant_tbl_no];
  if (table == nullptr) ERREXIT1(cinfo, JERR_NO_QUANT_TABLE, cinfo->comp_info[c].quant_tbl_no);
  return *table;
}

}  // namespace

void choose_quantisers(j_compress_ptr cinfo, float lambda_scale, ComponentQuantiser* out) {
  const float luma_step = mean_step(table_of(cinfo, 0));
  const float factor = lambda_factor_at(luma_step) * lambda_scale;
  for (int c = 0; c < cinfo->num_components; ++c) {
    const JQUANT_TBL& table = table_of(cinfo, c);
    ComponentQuantiser& quantiser = out[c];
    const float step = mean_step(table);
    for (int k = 0; k < kBlockSamples; ++k) {
      quantiser.step[k] = table.quantval[k];
      quantiser.weight[k] = std::pow(step / table.quantval[k], kErrorExponent);
    }
    quantiser.lambda = factor * step * step * (c == 0 ? 1.0f : kChromaShare);
    quantiser.dc_lambda = quantiser.lambda * kDcShare;
  }
}

float block_activity(const JCOEF* raw) {
  float sum = 0;
  for (int k = 1; k < kBlockSamples; ++k) sum += static_cast<float>(raw[k]) * raw[k];
  constexpr float scale = 1.0f / (kCoefficientScale * kCoefficientScale * kBlockSamples);
  return std::log(sum * scale + kActivityFloor);
}

float activity_factor(float activity, float mean_log_activity) {
  return std::exp(kActivityExponent * (activity - mean_log_activity));
}

}  // namespace trellis
