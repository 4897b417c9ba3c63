#include "compressor/trellis/band_quantiser.h"

#include <cmath>
#include <limits>

#include "compressor/trellis/forward_dct.h"
#include "compressor/trellis/zigzag.h"

namespace trellis {

namespace {

constexpr int kLargestAc = 1023;  // 10 magnitude bits at 8-bit precision
constexpr float kScale = 1.0f / kCoefficientScale;
constexpr float kNever = std::numeric_limits<float>::max();

// One position of the band: up to two values it may be coded with, and what it costs
// as a zero of this scan (a true zero, or a small value a refinement sends).
struct Position {
  int count;  // coded candidates: 0, 1 or 2
  int value[2];
  int category[2];
  float error[2];
  float zero_cost;
  int zero_value;
};

// The best way found to code the band up to a position whose value is the last
// coded one so far.
struct Node {
  float cost;
  int position;  // in the band; -1 for the start
  int from;      // index of the node before
  int value;
};

int rounded_magnitude(float magnitude) {
  int r = static_cast<int>(magnitude + 0.5f);
  return r > kLargestAc ? kLargestAc : r;
}

Position weigh_position(float x, float step, float weight, const BandCosts& costs, float lambda) {
  Position p{};
  const float magnitude = std::fabs(x) / step;
  const float squared_step = weight * step * step;
  p.zero_cost = squared_step * magnitude * magnitude;
  const int r = rounded_magnitude(magnitude);
  for (int v = r; v >= 1 && v >= r - 1; --v) {
    float error = squared_step * (magnitude - v) * (magnitude - v);
    unsigned coded = static_cast<unsigned>(v) >> costs.shift;
    if (coded == 0) {
      float late = error + lambda * costs.late;
      if (late < p.zero_cost) {
        p.zero_cost = late;
        p.zero_value = v;
      }
      continue;
    }
    p.value[p.count] = v;
    p.category[p.count] = magnitude_category(coded);
    p.error[p.count] = error;
    p.count++;
  }
  return p;
}

// The cheapest way to follow node with a value at position i: the zeros between, the
// sixteen-zero runs, and the better of i's candidates.
void extend(const Node& node, int i, const Position& p, const float* zero_prefix,
            const BandCosts& costs, float lambda, float* best, int* value) {
  const int run = i - node.position - 1;
  const float base = node.cost + zero_prefix[i] - zero_prefix[node.position + 1] +
                     lambda * costs.zero_run * static_cast<float>(run >> 4);
  if (base >= *best) return;
  const float* symbols = costs.symbol[run & 15];
  for (int c = 0; c < p.count; ++c) {
    float cost = base + p.error[c] + lambda * symbols[p.category[c]];
    if (cost < *best) {
      *best = cost;
      *value = p.value[c];
    }
  }
}

}  // namespace

void quantise_band(const JCOEF* raw, const ComponentQuantiser& quantiser, const BandCosts& costs,
                   float lambda, JCOEF* out) {
  const int n = costs.end - costs.start + 1;
  Position positions[kBlockSamples];
  float zero_prefix[kBlockSamples + 1];
  zero_prefix[0] = 0;
  for (int i = 0; i < n; ++i) {
    const int k = kNatural[costs.start + i];
    positions[i] =
        weigh_position(raw[k] * kScale, quantiser.step[k], quantiser.weight[k], costs, lambda);
    zero_prefix[i + 1] = zero_prefix[i] + positions[i].zero_cost;
  }
  Node nodes[kBlockSamples + 1];
  int node_count = 1;
  nodes[0] = Node{0, -1, -1, 0};
  for (int i = 0; i < n; ++i) {
    if (positions[i].count == 0) continue;
    Node next{kNever, i, -1, 0};
    for (int from = 0; from < node_count; ++from) {
      float before = next.cost;
      extend(nodes[from], i, positions[i], zero_prefix, costs, lambda, &next.cost, &next.value);
      if (next.cost < before) next.from = from;
    }
    nodes[node_count++] = next;
  }
  int last = 0;
  float best = kNever;
  for (int from = 0; from < node_count; ++from) {
    const Node& node = nodes[from];
    float cost = node.cost + zero_prefix[n] - zero_prefix[node.position + 1] +
                 (node.position < n - 1 ? lambda * costs.end_of_band : 0.0f);
    if (cost < best) {
      best = cost;
      last = from;
    }
  }
  for (int i = 0; i < n; ++i) {
    const int k = kNatural[costs.start + i];
    out[k] = static_cast<JCOEF>(raw[k] < 0 ? -positions[i].zero_value : positions[i].zero_value);
  }
  for (int at = last; at > 0; at = nodes[at].from) {
    const int k = kNatural[costs.start + nodes[at].position];
    out[k] = static_cast<JCOEF>(raw[k] < 0 ? -nodes[at].value : nodes[at].value);
  }
}

void dc_candidates(const JCOEF* raw, const ComponentQuantiser& quantiser, int* low, int* high) {
  float steps = raw[0] * kScale / quantiser.step[0];
  *low = static_cast<int>(std::floor(steps));
  *high = static_cast<int>(std::ceil(steps));
}

float dc_error(const JCOEF* raw, const ComponentQuantiser& quantiser, int value) {
  float error = raw[0] * kScale - value * quantiser.step[0];
  return quantiser.weight[0] * error * error;
}

void quantise_by_rounding(const JCOEF* raw, const ComponentQuantiser& quantiser, JCOEF* out) {
  for (int k = 0; k < kBlockSamples; ++k) {
    float magnitude = std::fabs(raw[k] * kScale) / quantiser.step[k];
    int r = rounded_magnitude(magnitude);
    out[k] = static_cast<JCOEF>(raw[k] < 0 ? -r : r);
  }
}

}  // namespace trellis
