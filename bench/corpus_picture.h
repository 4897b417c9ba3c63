// A deterministic photo-like picture for the benchmark corpus: a large soft scene
// (brightness falling from top to bottom, slow colour casts), mid-sized structure,
// fine texture and hard-edged shaded discs, so the coder meets smooth areas, edges
// and detail as in a photograph, neither noise nor flat colour. Every pixel is a pure
// function of its position and the seed, so any row can be made on its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace corpus {

inline std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

inline std::uint32_t lattice_hash(int x, int y, std::uint32_t seed) {
  std::uint32_t row = mix(static_cast<std::uint32_t>(y) + seed);
  return mix(static_cast<std::uint32_t>(x) * 0x9E3779B1U ^ row);
}

inline float unit(std::uint32_t h) { return static_cast<float>(h >> 8) * (1.0f / 16777216.0f); }

// Smoothly interpolated lattice values: 0..1, features about `period` pixels apart.
inline float value_noise(float x, float y, float period, std::uint32_t seed) {
  float fx = x / period, fy = y / period;
  float gx = std::floor(fx), gy = std::floor(fy);
  int ix = static_cast<int>(gx), iy = static_cast<int>(gy);
  float tx = fx - gx, ty = fy - gy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  float a = unit(lattice_hash(ix, iy, seed)), b = unit(lattice_hash(ix + 1, iy, seed));
  float c = unit(lattice_hash(ix, iy + 1, seed)), d = unit(lattice_hash(ix + 1, iy + 1, seed));
  float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

// Octaves from `period` down, each half the size and half the weight: -1..1.
inline float fractal(float x, float y, float period, int octaves, std::uint32_t seed) {
  float sum = 0, weight = 1, total = 0;
  for (int k = 0; k < octaves; ++k) {
    sum += weight * value_noise(x, y, period, seed + 7919U * k);
    total += weight;
    weight *= 0.5f;
    period *= 0.5f;
  }
  return 2 * sum / total - 1;
}

struct Disc {
  bool present;
  float cx, cy, radius;
  float r, g, b;
};

constexpr int kDiscCell = 160;

// At most one disc per cell, wholly inside it, so a pixel only asks its own cell.
inline Disc disc_in_cell(int cell_x, int cell_y, std::uint32_t seed) {
  std::uint32_t h = lattice_hash(cell_x, cell_y, seed ^ 0xD15C0000U);
  Disc disc{};
  disc.present = (h & 3) == 0;
  if (!disc.present) return disc;
  disc.radius = 18 + unit(mix(h + 1)) * 55;
  float room = kDiscCell - 2 * disc.radius;
  disc.cx = cell_x * kDiscCell + disc.radius + unit(mix(h + 2)) * room;
  disc.cy = cell_y * kDiscCell + disc.radius + unit(mix(h + 3)) * room;
  disc.r = 40 + unit(mix(h + 4)) * 200;
  disc.g = 40 + unit(mix(h + 5)) * 200;
  disc.b = 40 + unit(mix(h + 6)) * 200;
  return disc;
}

inline std::uint8_t to_sample(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

// One pixel as RGB, or as gray when components is 1.
inline void picture_pixel(int x, int y, int width, int height, std::uint32_t seed,
                          int components, std::uint8_t* out) {
  float fx = static_cast<float>(x), fy = static_cast<float>(y);
  float scene = static_cast<float>(std::max(width, height)) / 2.5f;
  float depth = fy / height;
  // Texture grows towards the bottom, as from sky to ground, and comes in patches.
  float rough = std::clamp(0.1f + 1.1f * depth + 0.6f * fractal(fx, fy, scene / 2, 2, seed + 606),
                           0.0f, 1.0f);
  float ridge = 1 - std::fabs(fractal(fx, fy, 90, 3, seed + 707));
  ridge *= ridge * ridge * ridge;
  float light = 150 - 70 * (depth - 0.5f) + 55 * fractal(fx, fy, scene, 3, seed) +
                28 * fractal(fx, fy, 96, 4, seed + 101) + 4 * fractal(fx, fy, 6, 2, seed + 202) +
                rough * (45 * ridge + 30 * fractal(fx, fy, 24, 3, seed + 808) +
                         50 * fractal(fx, fy, 5, 2, seed + 909));
  float cast_red = 38 * fractal(fx, fy, scene * 0.7f, 2, seed + 303);
  float cast_blue = 38 * fractal(fx, fy, scene * 0.7f, 2, seed + 404) - 20 * (fy / height - 0.5f);
  float r = light + cast_red, g = light - 0.3f * (cast_red + cast_blue), b = light + cast_blue;
  Disc disc = disc_in_cell(x / kDiscCell, y / kDiscCell, seed);
  if (disc.present) {
    float dx = fx - disc.cx, dy = fy - disc.cy;
    float distance = std::sqrt(dx * dx + dy * dy);
    if (distance < disc.radius) {
      float shade = 1.15f - 0.55f * (dx + dy + disc.radius) / (2.83f * disc.radius);
      float grain = 10 * fractal(fx, fy, 4, 1, seed + 505);
      r = disc.r * shade + grain;
      g = disc.g * shade + grain;
      b = disc.b * shade + grain;
    }
  }
  if (components == 1) {
    out[0] = to_sample(0.299f * r + 0.587f * g + 0.114f * b);
    return;
  }
  out[0] = to_sample(r);
  out[1] = to_sample(g);
  out[2] = to_sample(b);
}

}  // namespace corpus
