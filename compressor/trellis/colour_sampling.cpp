#include "compressor/trellis/colour_sampling.h"

#include <algorithm>
#include <cstddef>

#include "codec/progress.h"

namespace trellis {

namespace {

constexpr int kSmoothingRows = 3;  // the row above, the row, the row below
constexpr float kLargestSmoothing = 100.0f;
// Corrections of the reduced samples towards what the up-sampler needs; more than two
// gain nothing measurable.
constexpr int kUpsamplerFits = 2;

// The decoder's triangle up-sampling doubles; other ratios it repeats samples for.
bool fits_upsampler(const ComponentLayout& layout) {
  return layout.x_ratio <= 2 && layout.y_ratio <= 2 && layout.x_ratio * layout.y_ratio > 1;
}

using ConvertRow = void (*)(const JSAMPLE* in, JDIMENSION width, float* const* out);

// The JFIF conversion, unrounded.
void rgb_to_ycc(const JSAMPLE* in, JDIMENSION width, float* const* out) {
  for (JDIMENSION x = 0; x < width; ++x, in += 3) {
    float r = in[0], g = in[1], b = in[2];
    out[0][x] = 0.299f * r + 0.587f * g + 0.114f * b;
    out[1][x] = -0.168736f * r - 0.331264f * g + 0.5f * b + 128.0f;
    out[2][x] = 0.5f * r - 0.418688f * g - 0.081312f * b + 128.0f;
  }
}

void rgb_to_luma(const JSAMPLE* in, JDIMENSION width, float* const* out) {
  for (JDIMENSION x = 0; x < width; ++x, in += 3)
    out[0][x] = 0.299f * in[0] + 0.587f * in[1] + 0.114f * in[2];
}

void copy_gray(const JSAMPLE* in, JDIMENSION width, float* const* out) {
  for (JDIMENSION x = 0; x < width; ++x) out[0][x] = in[x];
}

struct Conversion {
  J_COLOR_SPACE in, out;
  ConvertRow convert;
};

constexpr Conversion kConversions[] = {
    {JCS_RGB, JCS_YCbCr, rgb_to_ycc},
    {JCS_RGB, JCS_GRAYSCALE, rgb_to_luma},
    {JCS_GRAYSCALE, JCS_GRAYSCALE, copy_gray},
};

}  // namespace

struct ColourSampler {
  j_compress_ptr cinfo;
  ImageSource* source;
  const BlockGeometry* geometry;
  ConvertRow convert;
  float smoothing;                              // weight of each of the 8 neighbours
  float* ring[MAX_COMPONENTS][kSmoothingRows];  // converted rows, by row number mod 3
  float* full[MAX_COMPONENTS];                  // image-resolution strip
  float* reduced[MAX_COMPONENTS];               // down-sampled strip, or full
  JDIMENSION rows_converted;
  JDIMENSION rows_in_buffer, next_in_buffer;  // of source->row_buffer
  JDIMENSION strips_done;
  float* scratch;  // full-resolution strip for the fit
};

namespace {

float* allocate_floats(j_compress_ptr cinfo, std::size_t count) {
  return static_cast<float*>(
      (*cinfo->mem->alloc_large)(common_of(cinfo), JPOOL_IMAGE, count * sizeof(float)));
}

ConvertRow choose_conversion(j_compress_ptr cinfo) {
  for (const Conversion& conversion : kConversions) {
    if (conversion.in == cinfo->in_color_space && conversion.out == cinfo->jpeg_color_space)
      return conversion.convert;
  }
  ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);
  return nullptr;  // not reached: the error manager does not return
}

const JSAMPLE* next_source_row(ColourSampler* sampler) {
  if (sampler->next_in_buffer == sampler->rows_in_buffer) {
    sampler->rows_in_buffer = (*sampler->source->get_rows)(sampler->cinfo, sampler->source);
    sampler->next_in_buffer = 0;
  }
  return sampler->source->row_buffer[sampler->next_in_buffer++];
}

// Converts the next image row into its ring slot, the last column repeated.
void convert_next_row(ColourSampler* sampler) {
  const BlockGeometry& geometry = *sampler->geometry;
  const JDIMENSION width = sampler->cinfo->image_width;
  const int slot = static_cast<int>(sampler->rows_converted % kSmoothingRows);
  float* out[MAX_COMPONENTS];
  for (int c = 0; c < geometry.components; ++c) out[c] = sampler->ring[c][slot];
  (*sampler->convert)(next_source_row(sampler), width, out);
  for (int c = 0; c < geometry.components; ++c)
    std::fill(out[c] + width, out[c] + geometry.padded_width, out[c][width - 1]);
  sampler->rows_converted++;
}

const float* converted_row(const ColourSampler* sampler, int c, JDIMENSION y) {
  return sampler->ring[c][y % kSmoothingRows];
}

// Each sample moves towards the mean of its 3x3 neighbourhood; at -smooth 100 it
// becomes that mean.
void smooth_row(const ColourSampler* sampler, int c, JDIMENSION y, float* out) {
  const JDIMENSION last_row = sampler->cinfo->image_height - 1;
  const float* above = converted_row(sampler, c, y == 0 ? 0 : y - 1);
  const float* row = converted_row(sampler, c, y);
  const float* below = converted_row(sampler, c, y == last_row ? y : y + 1);
  const JDIMENSION width = sampler->geometry->padded_width;
  const float weight = sampler->smoothing;
  for (JDIMENSION x = 0; x < width; ++x) {
    JDIMENSION left = x == 0 ? 0 : x - 1, right = x + 1 == width ? x : x + 1;
    float ring = above[left] + above[x] + above[right] + row[left] + row[right] + below[left] +
                 below[x] + below[right];
    out[x] = (1.0f - 8.0f * weight) * row[x] + weight * ring;
  }
}

// Image row y (below the image: the last one) into row r of every full strip.
void place_image_row(ColourSampler* sampler, JDIMENSION y, JDIMENSION r) {
  const BlockGeometry& geometry = *sampler->geometry;
  const JDIMENSION height = sampler->cinfo->image_height;
  const std::size_t width = geometry.padded_width;
  if (y >= height) {
    for (int c = 0; c < geometry.components; ++c)
      std::copy_n(sampler->full[c] + (r - 1) * width, width, sampler->full[c] + r * width);
    return;
  }
  const JDIMENSION needed = sampler->smoothing > 0 ? std::min(y + 2, height) : y + 1;
  while (sampler->rows_converted < needed) convert_next_row(sampler);
  for (int c = 0; c < geometry.components; ++c) {
    float* out = sampler->full[c] + r * width;
    if (sampler->smoothing > 0) {
      smooth_row(sampler, c, y, out);
    } else {
      std::copy_n(converted_row(sampler, c, y), width, out);
    }
  }
}

// Each reduced sample is the mean of the x_ratio x y_ratio image samples it covers.
void reduce_strip(const ColourSampler* sampler, int c) {
  const BlockGeometry& geometry = *sampler->geometry;
  const ComponentLayout& layout = geometry.layout[c];
  const std::size_t full_width = geometry.padded_width;
  const float scale = 1.0f / static_cast<float>(layout.x_ratio * layout.y_ratio);
  const JDIMENSION rows = layout.v_factor * kBlockSide;
  for (JDIMENSION r = 0; r < rows; ++r) {
    float* out = sampler->reduced[c] + r * layout.sample_width;
    const float* top = sampler->full[c] + r * layout.y_ratio * full_width;
    for (JDIMENSION x = 0; x < layout.sample_width; ++x) {
      float sum = 0;
      for (int dy = 0; dy < layout.y_ratio; ++dy) {
        const float* in = top + dy * full_width + x * layout.x_ratio;
        for (int dx = 0; dx < layout.x_ratio; ++dx) sum += in[dx];
      }
      out[x] = sum * scale;
    }
  }
}

// The sample a decoder's triangle up-sampler puts at full-resolution position i of a
// line of n reduced samples (twice as many out): three quarters of the nearer
// sample and a quarter of the next one beyond it, the edge sample repeated.
inline float upsampled(const float* line, std::ptrdiff_t stride, int i, int n) {
  int near = i >> 1;
  int far = (i & 1) != 0 ? std::min(near + 1, n - 1) : std::max(near - 1, 0);
  return 0.75f * line[near * stride] + 0.25f * line[far * stride];
}

// Down-sampled by two across, down or both, the box mean blurs edges once more when
// the decoder's triangle filter spreads it again. A few corrections by the box mean
// of what the up-sampled strip misses bring the up-sampled strip nearer the image
// (within the strip: rows beyond it count as its edge rows).
void fit_to_upsampler(ColourSampler* sampler, int c) {
  const BlockGeometry& geometry = *sampler->geometry;
  const ComponentLayout& layout = geometry.layout[c];
  const int rows = layout.v_factor * kBlockSide;
  const int width = static_cast<int>(layout.sample_width);
  const std::size_t full_width = geometry.padded_width;
  float* reduced = sampler->reduced[c];
  float* across = sampler->scratch;  // the strip up-sampled across: rows x full width
  for (int round = 0; round < kUpsamplerFits; ++round) {
    for (int r = 0; r < rows; ++r) {
      const float* line = reduced + r * width;
      float* out = across + r * full_width;
      for (int x = 0; x < width * layout.x_ratio; ++x)
        out[x] = layout.x_ratio == 2 ? upsampled(line, 1, x, width) : line[x];
    }
    for (int r = 0; r < rows; ++r) {
      for (int x = 0; x < width; ++x) {
        float miss = 0;
        for (int dy = 0; dy < layout.y_ratio; ++dy) {
          const int y = r * layout.y_ratio + dy;
          const float* image = sampler->full[c] + y * full_width;
          for (int dx = 0; dx < layout.x_ratio; ++dx) {
            const int column = x * layout.x_ratio + dx;
            float up =
                layout.y_ratio == 2
                    ? upsampled(across + column, static_cast<std::ptrdiff_t>(full_width), y, rows)
                    : across[r * full_width + column];
            miss += image[column] - up;
          }
        }
        float& sample = reduced[r * width + x];
        sample = std::clamp(sample + miss / (layout.x_ratio * layout.y_ratio), 0.0f, 255.0f);
      }
    }
  }
}

}  // namespace

ColourSampler* start_colour_sampling(j_compress_ptr cinfo, const BlockGeometry& geometry,
                                     ImageSource* source) {
  auto* sampler = static_cast<ColourSampler*>(
      (*cinfo->mem->alloc_small)(common_of(cinfo), JPOOL_IMAGE, sizeof(ColourSampler)));
  *sampler = ColourSampler{};
  sampler->cinfo = cinfo;
  sampler->source = source;
  sampler->geometry = &geometry;
  sampler->convert = choose_conversion(cinfo);
  sampler->smoothing =
      static_cast<float>(std::min(cinfo->smoothing_factor, 100)) / (9.0f * kLargestSmoothing);
  const std::size_t width = geometry.padded_width;
  sampler->scratch = allocate_floats(cinfo, width * geometry.imcu_height);
  for (int c = 0; c < geometry.components; ++c) {
    for (float*& row : sampler->ring[c]) row = allocate_floats(cinfo, width);
    sampler->full[c] = allocate_floats(cinfo, width * geometry.imcu_height);
    const ComponentLayout& layout = geometry.layout[c];
    sampler->reduced[c] = layout.x_ratio == 1 && layout.y_ratio == 1
                              ? sampler->full[c]
                              : allocate_floats(cinfo, std::size_t{layout.sample_width} *
                                                           layout.v_factor * kBlockSide);
  }
  return sampler;
}

void sample_next_imcu_row(ColourSampler* sampler) {
  const BlockGeometry& geometry = *sampler->geometry;
  const JDIMENSION first = sampler->strips_done * geometry.imcu_height;
  report_extra_pass_row(common_of(sampler->cinfo), sampler->strips_done, geometry.imcu_rows);
  for (JDIMENSION r = 0; r < geometry.imcu_height; ++r) place_image_row(sampler, first + r, r);
  for (int c = 0; c < geometry.components; ++c) {
    if (sampler->reduced[c] == sampler->full[c]) continue;
    reduce_strip(sampler, c);
    if (fits_upsampler(geometry.layout[c])) fit_to_upsampler(sampler, c);
  }
  sampler->strips_done++;
}

const float* component_strip(const ColourSampler* sampler, int c) { return sampler->reduced[c]; }

}  // namespace trellis
