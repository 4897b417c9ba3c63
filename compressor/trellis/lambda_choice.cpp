#include "compressor/trellis/lambda_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "compressor/trellis/forward_dct.h"

namespace trellis {

namespace {

// Tuned by measurement (bench/quality): the rate weight in units of the squared mean
// step of the table, at the mean luminance steps of qualities 92, 85 and 75 and
// between, and the share chroma and DC take of it.
struct LambdaPoint {
  float mean_step;
  float factor;
};
constexpr LambdaPoint kLambdaByStep[] = {{4.0f, 0.10f}, {9.0f, 0.10f}, {17.0f, 0.10f},
                                         {29.0f, 0.10f}, {60.0f, 0.10f}};

struct Tuning {
  float error_exponent = 1.0f;   // error weight of a coefficient: (mean step / step)^this
  float chroma_share = 1.0f;
  float dc_share = 0.25f;
  float activity_exponent = 0.0f;
  float activity_floor = 29.0f;  // half the SSIM stabiliser (0.03 x 255)^2, in sample^2
  float lambda_factor = 1.0f;
};

Tuning tuning() {
  Tuning t;
  if (const char* text = std::getenv("TRELLIS_TUNE")) {
    std::sscanf(text, "%f,%f,%f,%f,%f", &t.error_exponent, &t.chroma_share, &t.dc_share,
                &t.activity_exponent, &t.lambda_factor);
  }
  return t;
}

const Tuning kTuning = tuning();

float mean_step(const JQUANT_TBL& table) {
  float sum = 0;
  for (int k = 0; k < kBlockSamples; ++k) sum += table.quantval[k];
  return sum / kBlockSamples;
}

float lambda_factor_at(float step) {
  const LambdaPoint* points = kLambdaByStep;
  constexpr int count = sizeof kLambdaByStep / sizeof kLambdaByStep[0];
  if (step <= points[0].mean_step) return points[0].factor;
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
  const float factor = lambda_factor_at(luma_step) * kTuning.lambda_factor * lambda_scale;
  for (int c = 0; c < cinfo->num_components; ++c) {
    const JQUANT_TBL& table = table_of(cinfo, c);
    ComponentQuantiser& quantiser = out[c];
    const float step = mean_step(table);
    for (int k = 0; k < kBlockSamples; ++k) {
      quantiser.step[k] = table.quantval[k];
      quantiser.weight[k] = std::pow(step / table.quantval[k], kTuning.error_exponent);
    }
    quantiser.lambda = factor * step * step * (c == 0 ? 1.0f : kTuning.chroma_share);
    quantiser.dc_lambda = quantiser.lambda * kTuning.dc_share;
  }
}

float block_activity(const JCOEF* raw) {
  float sum = 0;
  for (int k = 1; k < kBlockSamples; ++k) sum += static_cast<float>(raw[k]) * raw[k];
  constexpr float scale = 1.0f / (kCoefficientScale * kCoefficientScale * kBlockSamples);
  return std::log(sum * scale + kTuning.activity_floor);
}

float activity_factor(float activity, float mean_log_activity) {
  if (kTuning.activity_exponent == 0) return 1.0f;
  return std::exp(kTuning.activity_exponent * (activity - mean_log_activity));
}

}  // namespace trellis
