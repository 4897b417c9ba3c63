// Lossless crop: the switch value, its place on the iMCU grid of the transformed
// image, and the engine writing exactly the transformed image's blocks of that
// place, for every kind, sampling and edge, within a memory limit too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/transformer/engine_harness.h"
#include "tests/transformer/engine_reference.h"
#include "transformer/engine/crop_region.h"

namespace engine_test {
namespace {

TEST(CropRegionParse, TheThreeFormsAreRead) {
  struct Case {
    const char* text;
    bool sized;
    JDIMENSION width, height, x, y;
  };
  constexpr Case kCases[] = {
      {"640x480+16+32", true, 640, 480, 16, 32},
      {"640X480+0+0", true, 640, 480, 0, 0},
      {"640x480", true, 640, 480, 0, 0},
      {"+16+32", false, 0, 0, 16, 32},
      {"+0+0", false, 0, 0, 0, 0},
      {"0016x08+007+00", true, 16, 8, 7, 0},
      {"4294967295x1+4294967295+0", true, 4294967295u, 1, 4294967295u, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    CropRegion region{};
    ASSERT_TRUE(parse_crop_region(c.text, &region));
    EXPECT_EQ(region.sized, c.sized);
    if (c.sized) {
      EXPECT_EQ(region.width, c.width);
      EXPECT_EQ(region.height, c.height);
    }
    EXPECT_EQ(region.x, c.x);
    EXPECT_EQ(region.y, c.y);
  }
}

TEST(CropRegionParse, EverythingElseIsRefused) {
  constexpr const char* kRefused[] = {
      // none of the three forms
      "", "x", "640", "640x", "x480", "640x480+", "640x480+16", "640x480+16+",
      "640x480+16+32+1", "+16", "+16+", "++16+32", "+16+32+", "+640x480", "640x480x2",
      "640x480+16+32x", "640*480",
      // signs, blanks and other characters in or around the numbers
      "640x480-16+32", "640x480+-16+32", "+16-32", "-640x480", "640x-480", " 640x480",
      "640x480 ", "640 x480", "640x480+ 16+32", "64.0x480", "1e3x10",
      // an empty region
      "0x480", "640x0", "0x0+1+1", "0x10+0+0",
      // numbers beyond JDIMENSION
      "4294967296x1", "1x4294967296", "1x1+4294967296+0", "+0+99999999999999999999",
  };
  for (const char* text : kRefused) {
    SCOPED_TRACE(text);
    CropRegion region{true, 7, 7, 7, 7};
    EXPECT_FALSE(parse_crop_region(text, &region));
  }
}

CropRegion region_of(const char* text) {
  CropRegion region{};
  if (!parse_crop_region(text, &region)) ADD_FAILURE() << "does not parse: " << text;
  return region;
}

constexpr TransformFrame kFrame420 = {100, 75, 16, 16};
constexpr TransformFrame kFrame444 = {20, 12, 8, 8};
constexpr TransformFrame kFrame411 = {100, 75, 32, 8};

TEST(CropRegionResolve, TheCornerMovesOntoTheGridAndTheSizeGrowsOrIsCut) {
  struct Case {
    TransformFrame frame;
    const char* text;
    JDIMENSION x, y, width, height;
  };
  constexpr Case kCases[] = {
      {kFrame420, "32x32+32+16", 32, 16, 32, 32},  // on the grid: unchanged
      {kFrame420, "20x10+37+21", 32, 16, 25, 15},
      {kFrame420, "50x50+60+40", 48, 32, 52, 43},  // cut at the right and bottom edges
      {kFrame420, "+37+21", 32, 16, 68, 59},
      {kFrame420, "+0+0", 0, 0, 100, 75},
      {kFrame420, "100x75", 0, 0, 100, 75},
      {kFrame420, "7x5", 0, 0, 7, 5},
      {kFrame420, "1x1+99+74", 96, 64, 4, 11},
      {kFrame420, "4294967295x4294967295+15+15", 0, 0, 100, 75},
      {kFrame444, "5x5+9+9", 8, 8, 6, 4},
      {kFrame411, "10x10+40+10", 32, 8, 18, 12},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    TransformRequest request{};
    ASSERT_TRUE(resolve_crop_region(region_of(c.text), c.frame, &request));
    EXPECT_TRUE(request.crop);
    EXPECT_EQ(request.crop_x, c.x);
    EXPECT_EQ(request.crop_y, c.y);
    EXPECT_EQ(request.crop_width, c.width);
    EXPECT_EQ(request.crop_height, c.height);
  }
}

TEST(CropRegionResolve, ARegionThatStartsOutsideIsRefusedNamingValueAndSize) {
  struct Case {
    TransformFrame frame;
    const char* text;
  };
  constexpr Case kCases[] = {
      {kFrame420, "100x100+5000+0"}, {kFrame420, "+100+0"},      {kFrame420, "+0+75"},
      {kFrame420, "10x10+0+75"},     {kFrame420, "+99+75"},      {kFrame420, "1x1+4294967295+0"},
      {kFrame444, "1x1+20+11"},      {kFrame411, "+96+80"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    TransformRequest request{};
    EXPECT_FALSE(resolve_crop_region(region_of(c.text), c.frame, &request));
    EXPECT_FALSE(request.crop);
  }
  EXPECT_EQ(crop_outside_message("100x100+5000+0", kFrame420),
            "crop region 100x100+5000+0 starts outside the 100x75 image");
}

// request with the region typed as text placed on jpeg's frame, after checking the
// place against the region asked for: the corner on the grid at most one iMCU up
// and left of the one asked, the far edges where asked or at the frame's edge.
TransformRequest placed(const std::string& jpeg, TransformRequest request, const char* text) {
  CropRegion region = region_of(text);
  TransformFrame frame = frame_of(jpeg, request);
  if (!resolve_crop_region(region, frame, &request)) {
    ADD_FAILURE() << crop_outside_message(text, frame);
    return request;
  }
  auto check_axis = [](JDIMENSION start, JDIMENSION extent, bool sized, JDIMENSION frame_extent,
                       JDIMENSION imcu, JDIMENSION placed_start, JDIMENSION placed_extent) {
    EXPECT_EQ(placed_start % imcu, 0u);
    EXPECT_LE(placed_start, start);
    EXPECT_LT(start - placed_start, imcu);
    unsigned long long asked_end = sized ? 0ull + start + extent : frame_extent;
    EXPECT_EQ(0ull + placed_start + placed_extent, std::min(asked_end, 0ull + frame_extent));
  };
  check_axis(region.x, region.width, region.sized, frame.width, frame.imcu_width, request.crop_x,
             request.crop_width);
  check_axis(region.y, region.height, region.sized, frame.height, frame.imcu_height,
             request.crop_y, request.crop_height);
  return request;
}

struct CropSize {
  int width, height;
  std::vector<const char*> regions;  // each starts inside every frame of the size
};

// On and off the grid, with regions that touch each edge (left and top at 0 or moved
// there, right and bottom reached or passed), lie inside, or are a single pixel.
const std::vector<CropSize> kCropSizes = {
    {100, 75, {"+0+0", "16x16+16+16", "21x13+19+7", "+37+29", "500x9+5+3", "9x500+3+5",
               "13x11", "1x1+47+47"}},
    {64, 48, {"+0+0", "16x16+16+16", "21x13+19+7", "+37+29", "500x9+5+3", "9x500+3+5"}},
    {20, 12, {"+0+0", "3x2+1+1", "+7+4", "50x50+6+7"}},
    {7, 5, {"+0+0", "3x2+1+1", "+4+2"}},
};

class EngineCrop : public testing::TestWithParam<Sampling> {};

TEST_P(EngineCrop, EveryKindWritesTheTransformedBlocksOfTheRegion) {
  const Sampling& sampling = GetParam();
  unsigned seed = 11;
  for (const CropSize& size : kCropSizes) {
    std::string jpeg = encode(random_image(size.width, size.height, sampling, seed++));
    CoefficientImage source = decode(jpeg);
    for (TransformKind kind : kKinds) {
      for (bool trim : {false, true}) {
        for (bool gray : {false, true}) {
          TransformRequest plain = request_for(kind, trim, gray);
          CoefficientImage transformed = reference_transform(source, kind, trim, gray);
          for (const char* text : size.regions) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " "
                                            << name_of(kind) << (trim ? " trim" : "")
                                            << (gray ? " grayscale" : "") << " crop " << text);
            TransformRequest request = placed(jpeg, plain, text);
            ASSERT_TRUE(request.crop);
            std::string cropped = transform(jpeg, request);
            EXPECT_EQ(first_difference(reference_crop(transformed, request.crop_x,
                                                      request.crop_y, request.crop_width,
                                                      request.crop_height),
                                       decode(cropped)),
                      "");
            if (std::string(text) == "+0+0") {
              EXPECT_TRUE(cropped == transform(jpeg, plain)) << "the whole frame as a crop";
            }
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samplings, EngineCrop, testing::ValuesIn(kSamplings),
                         [](const testing::TestParamInfo<Sampling>& info) {
                           return std::string(info.param.name);
                         });

// The block routines read at the crop's offset without bounds tests, so the plan
// refuses a crop that a caller did not place on the grid inside the frame.
TEST(EngineCrop, APlaceOffTheGridOrOutsideTheFrameEndsTheRun) {
  struct Case {
    const char* name;
    JDIMENSION x, y, width, height;
  };
  constexpr Case kCases[] = {
      {"corner off the grid", 8, 0, 16, 16},   {"corner off the grid", 0, 1, 16, 16},
      {"no width", 0, 0, 0, 16},               {"no height", 0, 0, 16, 0},
      {"wider than the frame", 0, 0, 101, 75}, {"past the bottom", 16, 64, 16, 12},
      {"corner outside", 112, 0, 16, 16},      {"width wraps around", 96, 0, 4294967295u, 16},
  };
  std::string jpeg = encode(random_image(100, 75, kSamplings[2]));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TransformRequest request = request_for(TransformKind::Rotate180);
    request.crop = true;
    request.crop_x = c.x;
    request.crop_y = c.y;
    request.crop_width = c.width;
    request.crop_height = c.height;
    try {
      transform(jpeg, request);
      ADD_FAILURE() << "transformed";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("Invalid crop request"), std::string::npos)
          << error.what();
    }
  }
}

// Beyond the limit the library keeps the source and the crop's workspace in temporary
// files; a block reached through a strip no longer in memory would show only here.
TEST(EngineCrop, EveryKindWritesTheSameFileBeyondTheMemoryLimit) {
  std::string jpeg = encode(random_image(300, 200, kSamplings[2], 5));
  constexpr long kLimit = 60'000;
  for (TransformKind kind : kKinds) {
    for (bool trim : {false, true}) {
      for (const char* text : {"151x101+77+53", "+33+17"}) {
        SCOPED_TRACE(testing::Message() << name_of(kind) << (trim ? " trim" : "") << " " << text);
        TransformRequest request = placed(jpeg, request_for(kind, trim), text);
        EXPECT_TRUE(transform(jpeg, request, kLimit) == transform(jpeg, request));
      }
    }
  }
}

}  // namespace
}  // namespace engine_test
