// The trellis quantiser in-process: Huffman code lengths from counts, the band
// trellis against plain rounding, and whole files at rate weight 0 (plain rounding of
// the quantiser's own transform, next to the library's float transform) and at the
// weight in use (each value rounding's, one step nearer zero, or zero).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "compressor/image_source.h"
#include "compressor/trellis/band_quantiser.h"
#include "compressor/trellis/code_lengths.h"
#include "compressor/trellis/trellis_compress.h"
#include "compressor/trellis/zigzag.h"
#include "tests/compressor/trellis_support.h"
#include "tests/support/in_process.h"

namespace compressor_test {
namespace {

using trellis::CodeLengths;
using trellis::SymbolCounts;

// Adds up the share of the code space that each code takes, 2^-length. A length of 0 marks a
// symbol without a code and must be passed over, as it would otherwise count as a full 1. Lengths
// 1, 2 and 2 give 0.5 + 0.25 + 0.25 = 1, a code with nothing left free.
double kraft_sum(const CodeLengths& lengths) {
  double sum = 0;
  for (unsigned char length : lengths) sum += length == 0 ? 0 : std::ldexp(1.0, -length);
  return sum;
}

TEST(TrellisCodeLengths, AreAPrefixCodeOfAtMost16BitsWithoutTheAllOnesCode) {
  SymbolCounts uniform{}, skewed{}, single{}, none{};
  uniform.fill(100);
  long fibonacci[2] = {1, 1};
  // Fibonacci counts make the deepest Huffman tree, since each merge joins the running total with
  // just one more symbol. Without a limit, 40 such symbols would reach codes of 39 bits.
  for (int s = 0; s < 40; ++s) {  // depths far beyond 16 before the limit
    skewed[s] = fibonacci[0];
    long next = fibonacci[0] + fibonacci[1];
    fibonacci[0] = fibonacci[1];
    fibonacci[1] = next;
  }
  single[0x11] = 5;
  for (const SymbolCounts& counts : {uniform, skewed, single, none}) {
    CodeLengths lengths = trellis::huffman_code_lengths(counts);
    double sum = kraft_sum(lengths);
    bool any = false;
    for (int s = 0; s < trellis::kSymbols; ++s) {
      // A length is given to exactly the symbols that occur, so the empty table must come back as
      // all zeros.
      EXPECT_EQ(lengths[s] != 0, counts[s] > 0) << s;
      EXPECT_LE(lengths[s], 16);
      any = any || counts[s] > 0;
    }
    // The all-ones code point stays free: the sum falls short of 1 by a code at least.
    if (any) {
      // With no code longer than 16 bits the sum is a multiple of 2^-16, so this bound means
      // strictly less than 1. Powers of two add exactly in a double at this range, which is why no
      // tolerance is needed.
      EXPECT_LE(sum, 1.0 - std::ldexp(1.0, -16));
    }
    // A more frequent symbol may not have the longer code. Equal counts may differ in length, and
    // symbols that don't occur are left out because their length of 0 would break the comparison.
    for (int a = 0; a < trellis::kSymbols; ++a) {
      for (int b = 0; b < trellis::kSymbols; ++b) {
        if (counts[a] > counts[b] && counts[b] > 0) {
          EXPECT_LE(lengths[a], lengths[b]);
        }
      }
    }
  }
  // A lone symbol still needs one bit, as 0 would say it is unused. The sum is then 0.5, and the
  // other one-bit code, the all-ones one, stays free.
  EXPECT_EQ(trellis::huffman_code_lengths(single)[0x11], 1);
}

// Steps cycle through seven sizes, 6 to 12 for a step of 6. Seven doesn't divide the block's row
// length of eight, so a step looked up in the wrong order usually differs from the right one.
// Equal weights make an error count the same at every position.
trellis::ComponentQuantiser flat_quantiser(float step) {
  trellis::ComponentQuantiser quantiser{};
  for (int k = 0; k < trellis::kBlockSamples; ++k) {
    quantiser.step[k] = step + k % 7;
    quantiser.weight[k] = 1;
  }
  return quantiser;
}

// Made-up bit costs that grow with run and size: a run of 3 before a value of size 2 costs 2 + 3 +
// 2 = 7 bits. The band's start and end are zigzag positions, both inclusive.
trellis::BandCosts band_costs(int start, int end, int shift) {
  trellis::BandCosts costs{};
  costs.start = start;
  costs.end = end;
  costs.shift = shift;
  for (int run = 0; run < trellis::kRunLengths; ++run)
    for (int size = 0; size < trellis::kCategories; ++size)
      costs.symbol[run][size] = 2 + run + size;
  costs.end_of_band = 4;
  costs.zero_run = 11;
  costs.late = 6;
  return costs;
}

// Values spread like a photo's: wide at the front of the block and narrowing to about a twelfth at
// the end (falloff 1 at k = 0, 0.5 at 6, 0.087 at 63). Many late values therefore round to zero
// and give the trellis runs to weigh. The generator is passed by reference so that successive
// blocks differ.
std::vector<JCOEF> random_block(std::mt19937& random) {
  std::normal_distribution<float> spread(0, 150);
  std::vector<JCOEF> raw(trellis::kBlockSamples);
  for (int k = 0; k < trellis::kBlockSamples; ++k) {
    float falloff = 1.0f / (1 + k / 6.0f);
    raw[k] = static_cast<JCOEF>(std::lround(spread(random) * falloff));
  }
  return raw;
}

TEST(TrellisBand, RateWeightZeroRoundsAndAnyOtherKeepsRoundingOneLessOrZero) {
  std::mt19937 random(29);
  const trellis::ComponentQuantiser quantiser = flat_quantiser(6);
  // One band covers all AC positions and the other two split them, with shifts of 2 and 1. The
  // expectations are the same for each, so a shifted band must still return values at full scale.
  for (const trellis::BandCosts& costs :
       {band_costs(1, 63, 0), band_costs(1, 5, 2), band_costs(6, 63, 1)}) {
    for (int trial = 0; trial < 300; ++trial) {
      std::vector<JCOEF> raw = random_block(random);
      std::vector<JCOEF> rounded(64), chosen(64), free(64);
      trellis::quantise_by_rounding(raw.data(), quantiser, rounded.data());
      // At weight 0 bits cost nothing and only the error counts, so the nearest step has to win;
      // at 40 the bits take part in the choice.
      trellis::quantise_band(raw.data(), quantiser, costs, 0, free.data());
      trellis::quantise_band(raw.data(), quantiser, costs, 40, chosen.data());
      for (int i = costs.start; i <= costs.end; ++i) {
        // The band is walked in zigzag order while the blocks and the steps are indexed in natural
        // order.
        const int k = trellis::kNatural[i];
        // Only a value halfway between two steps may go either way.
        const float steps = std::fabs(raw[k] / 8.0f) / quantiser.step[k];
        // Raw values are eight times the coefficients' scale. A raw 72 at step 6 is 72 / 8 / 6 =
        // 1.5 steps, where 1 and 2 are equally near and both are accepted.
        const bool halfway = std::fabs(steps - std::floor(steps) - 0.5f) < 1e-6f;
        EXPECT_LE(std::abs(free[k] - rounded[k]), halfway ? 1 : 0) << "position " << i;
        const int r = rounded[k], c = chosen[k];
        // For r = 3 this admits 3, 2 and 0 but not 1, and for r = 0 only 0. The product keeps the
        // sign: -2 is no neighbour of 3.
        EXPECT_TRUE(c == r || c == 0 || (c * r > 0 && std::abs(r) - std::abs(c) == 1))
            << "position " << i << ": " << c << " for " << r;
      }
    }
  }
}

TEST(TrellisBand, AHugeRateWeightEndsTheBandAtOnce) {
  std::mt19937 random(7);
  // Filling the output with 99 shows up a position that quantise_band leaves unwritten.
  std::vector<JCOEF> raw = random_block(random), out(64, 99);
  trellis::quantise_band(raw.data(), flat_quantiser(6), band_costs(1, 63, 0), 1e9f, out.data());
  for (int i = 1; i < 64; ++i) EXPECT_EQ(out[trellis::kNatural[i]], 0) << i;
}

struct Coefficients {
  std::vector<std::vector<JCOEF>> components;  // blocks of each component, row by row
};

// Reads the quantised values as stored, before dequantising and the inverse transform, so two
// files can be compared step by step. The values are copied out because the library's arrays
// belong to the decompress object.
Coefficients coefficients_of(const std::string& jpeg) {
  DecompressObject file(jpeg);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&file.cinfo);
  Coefficients result;
  for (int c = 0; c < file.cinfo.num_components; ++c) {
    const jpeg_component_info& component = file.cinfo.comp_info[c];
    std::vector<JCOEF> blocks;
    // These dimensions leave out the padding blocks that complete the last MCU. At 77x53 with 2x2
    // sampling the first component has 7 real block rows, though its MCU rows cover 8.
    for (JDIMENSION row = 0; row < component.height_in_blocks; ++row) {
      JBLOCKARRAY rows = (*file.cinfo.mem->access_virt_barray)(
          reinterpret_cast<j_common_ptr>(&file.cinfo), arrays[c], row, 1, FALSE);
      for (JDIMENSION x = 0; x < component.width_in_blocks; ++x)
        blocks.insert(blocks.end(), rows[0][x], rows[0][x] + DCTSIZE2);
    }
    result.components.push_back(blocks);
  }
  return result;
}

std::string read_stream(std::FILE* stream) {
  std::string bytes;
  // Writing left the position at the end, and C requires a repositioning between writing and
  // reading the same stream.
  std::rewind(stream);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
    bytes.append(buffer, n);
  return bytes;
}

// The picture through the quantiser's own path with rate weights times lambda_scale:
// h x v sampling of the first component (1x1: every component at full resolution).
std::string compress_through_trellis(const std::string& pnm, float lambda_scale, int h, int v,
                                     bool progressive) {
  TempDir dir;
  dir.write("in.pnm", pnm);
  std::FILE* input = std::fopen(dir.file("in.pnm").c_str(), "rb");
  std::FILE* output = std::tmpfile();
  CompressObject object;
  j_compress_ptr cinfo = &object.cinfo;
  // A placeholder, because jpeg_set_defaults needs some input colour space. The source's start
  // reads the header and settles the real one, after which jpeg_default_colorspace has to choose
  // the file's components anew.
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  ImageSource* source = open_ppm_source(cinfo);
  source->file = input;
  (*source->start)(cinfo, source);
  jpeg_default_colorspace(cinfo);
  jpeg_set_quality(cinfo, 75, FALSE);
  cinfo->optimize_coding = TRUE;
  // Must follow jpeg_default_colorspace, which resets the sampling factors. The progression below
  // also depends on the final number of components.
  cinfo->comp_info[0].h_samp_factor = h;
  cinfo->comp_info[0].v_samp_factor = v;
  if (progressive) jpeg_simple_progression(cinfo);
  trellis::compress_image(cinfo, source, output, lambda_scale);
  // Has to come before fclose, which deletes a tmpfile.
  std::string bytes = read_stream(output);
  std::fclose(output);
  std::fclose(input);
  return bytes;
}

// The library's own compression of the picture at full resolution with its float
// transform.
std::string compress_with_float_dct(int width, int height, int components) {
  FixtureImage image;
  image.width = width;
  image.height = height;
  image.components = components;
  image.h_samp = image.v_samp = 1;
  image.quality = 75;
  for (unsigned v : photo_samples(width, height, components))
    image.pixels.push_back(static_cast<unsigned char>(v));
  CompressObject object;
  j_compress_ptr cinfo = &object.cinfo;
  MemoryDestination output;
  jpeg_mem_dest(cinfo, &output.buffer, &output.size);
  cinfo->image_width = width;
  cinfo->image_height = height;
  cinfo->input_components = components;
  cinfo->in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(cinfo);
  // The defaults halve the chroma of a colour image, so full resolution has to be set after them.
  for (int c = 0; c < cinfo->num_components; ++c)
    cinfo->comp_info[c].h_samp_factor = cinfo->comp_info[c].v_samp_factor = 1;
  jpeg_set_quality(cinfo, 75, FALSE);
  cinfo->dct_method = JDCT_FLOAT;
  jpeg_start_compress(cinfo, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * components;
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = image.pixels.data() + cinfo->next_scanline * stride;
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  // jpeg_mem_dest updates the buffer pointer and size when compression finishes, so the bytes can
  // be taken only after this call.
  jpeg_finish_compress(cinfo);
  return output.bytes();
}

// At rate weight 0 every coefficient is rounded: next to the library's float
// transform of the same pixels only the colour conversion's and the transform's own
// rounding separate them, by a step at most and seldom.
TEST(TrellisFile, RateWeightZeroIsRoundingOfTheSameTransform) {
  // Neither side is a multiple of 8, so the edge padding is compared too. The first component has
  // 8 x 6 blocks, 3072 values, of which fewer than 61 may differ.
  const int width = 61, height = 43;
  for (int components : {1, 3}) {
    std::string pnm = components == 1 ? photo_pgm(width, height) : photo_ppm(width, height);
    Coefficients mine = coefficients_of(compress_through_trellis(pnm, 0, 1, 1, false));
    Coefficients library = coefficients_of(compress_with_float_dct(width, height, components));
    ASSERT_EQ(mine.components.size(), library.components.size());
    for (std::size_t c = 0; c < mine.components.size(); ++c) {
      const std::vector<JCOEF>& a = mine.components[c];
      const std::vector<JCOEF>& b = library.components[c];
      ASSERT_EQ(a.size(), b.size());
      std::size_t differing = 0;
      for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_LE(std::abs(a[i] - b[i]), 1) << "component " << c << " coefficient " << i;
        differing += a[i] != b[i];
      }
      EXPECT_LT(differing, a.size() / 50) << "component " << c;
    }
  }
}

// The trellis only ever lowers a magnitude by one step or to zero, and chooses DC
// between the two steps around it, in sequential and progressive files alike.
TEST(TrellisFile, EachValueIsRoundingsOneStepNearerZeroOrZero) {
  const std::string pnm = photo_ppm(77, 53);
  for (bool progressive : {false, true}) {
    const std::string rounded_file = compress_through_trellis(pnm, 0, 2, 2, progressive);
    const std::string chosen_file = compress_through_trellis(pnm, 1, 2, 2, progressive);
    EXPECT_LT(chosen_file.size(), rounded_file.size());
    Coefficients rounded = coefficients_of(rounded_file);
    Coefficients chosen = coefficients_of(chosen_file);
    long lowered = 0;
    for (std::size_t c = 0; c < rounded.components.size(); ++c) {
      const std::vector<JCOEF>& r = rounded.components[c];
      const std::vector<JCOEF>& t = chosen.components[c];
      ASSERT_EQ(r.size(), t.size());
      for (std::size_t i = 0; i < r.size(); ++i) {
        // DC may go up as well as down: 7.4 steps round to 7, and 8 is allowed too.
        if (i % DCTSIZE2 == 0) {
          EXPECT_LE(std::abs(t[i] - r[i]), 1) << "DC of block " << i / DCTSIZE2;
          continue;
        }
        bool kept =
            t[i] == r[i] || t[i] == 0 || (t[i] * r[i] > 0 && std::abs(r[i]) - std::abs(t[i]) == 1);
        EXPECT_TRUE(kept) << "component " << c << " coefficient " << i << ": " << t[i] << " for "
                          << r[i];
        // Counting the changes makes a trellis that never departs from rounding fail.
        lowered += t[i] != r[i];
      }
    }
    EXPECT_GT(lowered, 0) << (progressive ? "progressive" : "sequential");
  }
}

}  // namespace
}  // namespace compressor_test
