// Reduction to grayscale, and the colour spaces it refuses; those spaces still
// transform exactly when no reduction is asked for.
#include <gtest/gtest.h>

#include "tests/transformer/engine_harness.h"
#include "tests/transformer/engine_reference.h"

namespace engine_test {
namespace {

// The source is encoded and decoded before use, so the expectations describe what a JPEG file
// really holds. At 50x30 with 2x2 luminance, component 0 is 7x4 blocks both before and after its
// factors drop to 1x1, because it already has the largest factors.
TEST(EngineGrayscale, YCbCrKeepsComponentZeroWithItsOwnTable) {
  CoefficientImage source = decode(encode(random_image(50, 30, kSamplings[2])));
  // Table 1 rather than 0 makes a kept table number distinguishable from a default one.
  ASSERT_EQ(source.components[0].quant_table, 1);
  CoefficientImage out =
      decode(transform(encode(source), request_for(TransformKind::None, false, true)));
  EXPECT_EQ(out.space, JCS_GRAYSCALE);
  ASSERT_EQ(out.components.size(), 1u);
  const Component& gray = out.components[0];
  EXPECT_EQ(gray.h, 1);
  EXPECT_EQ(gray.v, 1);
  EXPECT_EQ(gray.quant_table, 1);
  EXPECT_EQ(out.quant_tables[1], source.quant_tables[1]);
  // The vectors compare directly because the 7x4 block grid does not change.
  EXPECT_EQ(gray.coefficients, source.components[0].coefficients);
}

TEST(EngineGrayscale, GrayscaleInputIsAllowedAndLosesOddSampling) {
  CoefficientImage source = decode(encode(random_image(40, 24, kSamplings[6])));
  // Guards the premise: if the file had lost its 2x2 factors already, the 1x1 checks below would
  // prove nothing.
  ASSERT_EQ(source.components[0].h, 2);
  CoefficientImage out =
      decode(transform(encode(source), request_for(TransformKind::Rotate90, false, true)));
  ASSERT_EQ(out.components.size(), 1u);
  EXPECT_EQ(out.components[0].h, 1);
  EXPECT_EQ(out.components[0].v, 1);
  EXPECT_EQ(first_difference(reference_transform(source, TransformKind::Rotate90, false, true),
                             out),
            "");
}

struct ColourCase {
  const char* name;
  J_COLOR_SPACE space;
  // One horizontal and vertical factor pair per component, in component order.
  std::vector<std::pair<int, int>> factors;
};

// A YCbCr image whose first component is sampled more coarsely than another cannot
// lose its colour without being resampled, so it is refused like the others.
const ColourCase kNotReducible[] = {
    {"RGB", JCS_RGB, {{1, 1}, {1, 1}, {1, 1}}},
    {"CMYK", JCS_CMYK, {{2, 2}, {1, 1}, {1, 1}, {2, 2}}},
    {"YCCK", JCS_YCCK, {{2, 1}, {1, 1}, {1, 1}, {2, 1}}},
    {"YCbCr with coarse luminance", JCS_YCbCr, {{1, 1}, {2, 2}, {1, 1}}},
};

TEST(EngineGrayscaleDeathTest, OtherColourSpacesEndTheRun) {
  for (const ColourCase& c : kNotReducible) {
    SCOPED_TRACE(c.name);
    std::string jpeg = encode(random_image(40, 24, c.space, c.factors));
    ASSERT_EQ(decode(jpeg).space, c.space);
    // The statement runs in a child process, which must exit with status 1 and print the message.
    // It needs the standard error managers, since transform would throw instead of exiting.
    EXPECT_EXIT(
        transform_with_standard_errors(jpeg, request_for(TransformKind::Rotate90, false, true)),
        testing::ExitedWithCode(1), "Unsupported color conversion request");
  }
}

TEST(EngineColourSpaces, EveryKindIsExactWithoutReduction) {
  for (const ColourCase& c : kNotReducible) {
    // 45x27 leaves a partial iMCU at the right and bottom edges for each of these samplings, so
    // trimming has something to cut.
    std::string jpeg = encode(random_image(45, 27, c.space, c.factors));
    CoefficientImage source = decode(jpeg);
    for (TransformKind kind : kKinds) {
      for (bool trim : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << " " << name_of(kind) << (trim ? " trim" : ""));
        EXPECT_EQ(first_difference(reference_transform(source, kind, trim, false),
                                   decode(transform(jpeg, request_for(kind, trim)))),
                  "");
      }
    }
  }
}

}  // namespace
}  // namespace engine_test
