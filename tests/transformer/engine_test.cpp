// The transform engine against a plain model of the transforms: every kind, with and
// without trimming and grayscale reduction, every sampling, sizes on and off the iMCU
// grid; and the pixels of a transformed image against the moved pixels.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/jpeg_fixtures.h"
#include "tests/transformer/engine_harness.h"
#include "tests/transformer/engine_reference.h"

namespace engine_test {
namespace {

struct Size {
  int width, height;
};

// On the grid of every sampling, two odd sizes, one below the iMCU on one axis and
// one below it on both.
constexpr Size kSizes[] = {{64, 48}, {100, 75}, {33, 17}, {20, 12}, {7, 5}};

class EngineExactness : public testing::TestWithParam<Sampling> {};

TEST_P(EngineExactness, EveryKindWritesWhatTheModelPredicts) {
  const Sampling& sampling = GetParam();
  unsigned seed = 1;
  for (const Size& size : kSizes) {
    std::string jpeg = encode(random_image(size.width, size.height, sampling, seed++));
    CoefficientImage source = decode(jpeg);
    for (TransformKind kind : kKinds) {
      for (bool trim : {false, true}) {
        for (bool gray : {false, true}) {
          SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " "
                                          << name_of(kind) << (trim ? " trim" : "")
                                          << (gray ? " grayscale" : ""));
          CoefficientImage expected = reference_transform(source, kind, trim, gray);
          CoefficientImage actual = decode(transform(jpeg, request_for(kind, trim, gray)));
          EXPECT_EQ(first_difference(expected, actual), "");
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samplings, EngineExactness, testing::ValuesIn(kSamplings),
                         [](const testing::TestParamInfo<Sampling>& info) {
                           return std::string(info.param.name);
                         });

// Factors that files may carry although encoders seldom write them: chroma finer than
// luminance, and factors of 3. Run under the sanitizers, this also shows that every
// array is reached inside its bounds.
TEST(EngineExactnessUnusual, SamplingFactorsOfEveryShape) {
  const std::vector<std::vector<std::pair<int, int>>> kFactors = {
      {{1, 1}, {2, 2}, {1, 1}},
      {{3, 2}, {1, 1}, {1, 1}},
      {{1, 3}, {1, 1}, {1, 2}},
      {{2, 2}, {1, 1}, {2, 1}},
  };
  for (const auto& factors : kFactors) {
    for (const Size& size : {Size{45, 27}, Size{100, 75}}) {
      std::string jpeg = encode(random_image(size.width, size.height, JCS_YCbCr, factors));
      CoefficientImage source = decode(jpeg);
      bool reducible = true;  // component 0 sampled at least as finely as the others
      for (const auto& [h, v] : factors)
        reducible = reducible && factors[0].first >= h && factors[0].second >= v;
      for (TransformKind kind : kKinds) {
        for (bool trim : {false, true}) {
          for (bool gray : {false, true}) {
            if (gray && !reducible) continue;  // refused; see the grayscale tests
            SCOPED_TRACE(testing::Message()
                         << factors[0].first << "x" << factors[0].second << "," << factors[1].first
                         << "x" << factors[1].second << "," << factors[2].first << "x"
                         << factors[2].second << " " << size.width << "x" << size.height << " "
                         << name_of(kind) << (trim ? " trim" : "") << (gray ? " grayscale" : ""));
            EXPECT_EQ(first_difference(reference_transform(source, kind, trim, gray),
                                       decode(transform(jpeg, request_for(kind, trim, gray)))),
                      "");
          }
        }
      }
    }
  }
}

// The trimming rules spelled out for one 4:2:0 image (iMCU 16x16) and one smaller
// than an iMCU.
TEST(EngineOutputSize, TrimCutsOnlyTheMirroredAxesOfTheOutput) {
  struct Case {
    TransformKind kind;
    Size plain, trimmed;
  };
  constexpr Case kCases[] = {
      {TransformKind::None, {100, 75}, {100, 75}},
      {TransformKind::FlipHorizontal, {100, 75}, {96, 75}},
      {TransformKind::FlipVertical, {100, 75}, {100, 64}},
      {TransformKind::Transpose, {75, 100}, {75, 100}},
      {TransformKind::Transverse, {75, 100}, {64, 96}},
      {TransformKind::Rotate90, {75, 100}, {64, 100}},
      {TransformKind::Rotate180, {100, 75}, {96, 64}},
      {TransformKind::Rotate270, {75, 100}, {75, 96}},
  };
  std::string jpeg = encode(random_image(100, 75, kSamplings[2]));
  std::string tiny = encode(random_image(13, 9, kSamplings[2]));
  for (const Case& c : kCases) {
    SCOPED_TRACE(name_of(c.kind));
    CoefficientImage plain = decode(transform(jpeg, request_for(c.kind, false)));
    CoefficientImage trimmed = decode(transform(jpeg, request_for(c.kind, true)));
    EXPECT_EQ(plain.width, c.plain.width);
    EXPECT_EQ(plain.height, c.plain.height);
    EXPECT_EQ(trimmed.width, c.trimmed.width);
    EXPECT_EQ(trimmed.height, c.trimmed.height);
    CoefficientImage small = decode(transform(tiny, request_for(c.kind, true)));
    bool swapped = geometry_of(c.kind).transposes;
    EXPECT_EQ(small.width, swapped ? 9 : 13);
    EXPECT_EQ(small.height, swapped ? 13 : 9);
  }
}

// Guards the model itself: the decoded output is the decoded input with its pixels
// moved as the kind's name says, up to the rounding of the inverse DCT.
TEST(EnginePixels, OutputPixelsAreTheInputPixelsMoved) {
  constexpr int kWidth = 40, kHeight = 24;
  FixtureImage fixture;
  fixture.width = kWidth;
  fixture.height = kHeight;
  fixture.components = 1;
  fixture.jpeg_space = JCS_GRAYSCALE;
  fixture.h_samp = fixture.v_samp = 1;
  std::string jpeg = make_jpeg(fixture);
  DecodedImage in = decode_jpeg(jpeg);
  // Where output pixel (x, y) comes from.
  auto source_of = [&](TransformKind kind, int x, int y) -> std::pair<int, int> {
    switch (kind) {
      case TransformKind::None: return {x, y};
      case TransformKind::FlipHorizontal: return {kWidth - 1 - x, y};
      case TransformKind::FlipVertical: return {x, kHeight - 1 - y};
      case TransformKind::Transpose: return {y, x};
      case TransformKind::Transverse: return {kWidth - 1 - y, kHeight - 1 - x};
      case TransformKind::Rotate90: return {y, kHeight - 1 - x};
      case TransformKind::Rotate180: return {kWidth - 1 - x, kHeight - 1 - y};
      case TransformKind::Rotate270: return {kWidth - 1 - y, x};
    }
    return {0, 0};
  };
  for (TransformKind kind : kKinds) {
    SCOPED_TRACE(name_of(kind));
    DecodedImage out = decode_jpeg(transform(jpeg, request_for(kind)));
    ASSERT_EQ(out.width * out.height, kWidth * kHeight);
    int worst = 0;
    for (int y = 0; y < out.height; ++y) {
      for (int x = 0; x < out.width; ++x) {
        auto [sx, sy] = source_of(kind, x, y);
        int difference = out.samples[y * out.width + x] - in.samples[sy * kWidth + sx];
        worst = std::max(worst, std::abs(difference));
      }
    }
    EXPECT_LE(worst, 2);
  }
}

}  // namespace
}  // namespace engine_test
