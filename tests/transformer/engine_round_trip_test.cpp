// Transforms that undo each other give the input's coefficients back when the image
// lies on the iMCU grid, for every sampling.
#include <gtest/gtest.h>

#include <vector>

#include "tests/transformer/engine_harness.h"

namespace engine_test {
namespace {

// 64x48 is a whole number of iMCUs for every sampling, before and after a swap.
std::string on_grid_image(const Sampling& sampling) {
  // The seed is fixed, so both tests ask for the same image for a given sampling.
  return encode(random_image(64, 48, sampling, 7));
}

std::string apply(std::string jpeg, const std::vector<TransformKind>& kinds) {
  // Each output becomes the next input, so the kinds act from left to right.
  for (TransformKind kind : kinds) jpeg = transform(jpeg, request_for(kind));
  return jpeg;
}

class EngineRoundTrip : public testing::TestWithParam<Sampling> {};

TEST_P(EngineRoundTrip, FourQuarterTurnsAndTwoMirrorsChangeNothing) {
  std::string jpeg = on_grid_image(GetParam());
  CoefficientImage original = decode(jpeg);
  using K = TransformKind;
  // The size must come back too: four quarter turns go from 64x48 to 48x64, 64x48, 48x64 and 64x48
  // again.
  const std::vector<std::vector<K>> kIdentities = {
      {K::Rotate90, K::Rotate90, K::Rotate90, K::Rotate90},
      {K::FlipHorizontal, K::FlipHorizontal},
      {K::FlipVertical, K::FlipVertical},
      {K::Transpose, K::Transpose},
      {K::Transverse, K::Transverse},
      {K::Rotate180, K::Rotate180},
      {K::Rotate90, K::Rotate270},
  };
  for (const auto& kinds : kIdentities) {
    SCOPED_TRACE(testing::Message() << name_of(kinds[0]) << " x" << kinds.size());
    // The comparison is between decoded coefficients, not file bytes. An empty string means no
    // difference, and otherwise the failure prints the one that was found.
    EXPECT_EQ(first_difference(original, decode(apply(jpeg, kinds))), "");
  }
}

TEST_P(EngineRoundTrip, CompositionsOfTurnsAndMirrorsAgree) {
  std::string jpeg = on_grid_image(GetParam());
  using K = TransformKind;
  struct Case {
    std::vector<K> composed;
    K single;
  };
  // The order inside a row matters. Transpose sends (x, y) to (y, x) and FlipHorizontal then gives
  // (H-1-y, x), which is Rotate90; the other way round gives (y, W-1-x), which is Rotate270.
  const Case kCases[] = {
      {{K::Rotate90, K::Rotate90}, K::Rotate180},
      {{K::Rotate90, K::Rotate90, K::Rotate90}, K::Rotate270},
      {{K::FlipHorizontal, K::FlipVertical}, K::Rotate180},
      {{K::Transpose, K::FlipHorizontal}, K::Rotate90},
      {{K::Transpose, K::Rotate180}, K::Transverse},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(name_of(c.single));
    // Both sides come from the engine, so this shows only that the kinds agree with one another.
    EXPECT_EQ(first_difference(decode(apply(jpeg, {c.single})), decode(apply(jpeg, c.composed))),
              "");
  }
}

INSTANTIATE_TEST_SUITE_P(Samplings, EngineRoundTrip, testing::ValuesIn(kSamplings),
                         [](const testing::TestParamInfo<Sampling>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace engine_test
