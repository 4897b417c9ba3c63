// -crop through the programs: the output holds exactly the coefficients of the
// region, moved onto the iMCU grid of the transformed image, for each sampling,
// each transform with and without trimming, and regions that touch every edge;
// each file of a batch places the region on its own grid; with -autorotate the
// region is in the upright image's pixels and the EXIF size is the crop's.
#include <gtest/gtest.h>

#include "tests/transformer/engine_reference.h"
#include "tests/transformer/exif_test_support.h"

using namespace engine_test;
using transformer_test::BuildCase;
using transformer_test::kWithoutProgress;

namespace {

const std::string kOrvex = PROGRAM_ORVEX;
const std::string kOrvelt = PROGRAM_ORVELT;
const std::string kOrvane = PROGRAM_ORVANE;

struct Region {
  const char* text;
  bool sized;
  int width, height, x, y;
};

// On the grid and off it, from the top-left corner, to the right and bottom edges
// or past them, and a single pixel; every one starts inside each frame below.
const Region kRegions[] = {
    {"32x32+32+16", true, 32, 32, 32, 16}, {"21x13+19+7", true, 21, 13, 19, 7},
    {"13x11", true, 13, 11, 0, 0},         {"+37+29", false, 0, 0, 37, 29},
    {"500x9+5+3", true, 500, 9, 5, 3},     {"9x500+3+5", true, 9, 500, 3, 5},
    {"1x1+63+63", true, 1, 1, 63, 63},
};

int largest_factor(const CoefficientImage& image, bool horizontal) {
  int largest = 1;
  for (const Component& comp : image.components)
    largest = std::max(largest, horizontal ? comp.h : comp.v);
  return largest;
}

// What the region leaves of transformed: the corner moved up and left onto the
// iMCU grid, the far edges where asked, or at the image's edge.
CoefficientImage cropped(const CoefficientImage& transformed, const Region& region) {
  int imcu_width = DCTSIZE * largest_factor(transformed, true);
  int imcu_height = DCTSIZE * largest_factor(transformed, false);
  int x = region.x / imcu_width * imcu_width, y = region.y / imcu_height * imcu_height;
  int right =
      region.sized ? std::min(region.x + region.width, transformed.width) : transformed.width;
  int bottom =
      region.sized ? std::min(region.y + region.height, transformed.height) : transformed.height;
  return reference_crop(transformed, x, y, right - x, bottom - y);
}

struct KindSwitch {
  TransformKind kind;
  std::vector<std::string> args;
};

const KindSwitch kKindSwitches[] = {
    {TransformKind::None, {}},
    {TransformKind::FlipHorizontal, {"-flip", "h"}},
    {TransformKind::FlipVertical, {"-flip", "v"}},
    {TransformKind::Transpose, {"-transpose"}},
    {TransformKind::Transverse, {"-transverse"}},
    {TransformKind::Rotate90, {"-rotate", "90"}},
    {TransformKind::Rotate180, {"-rotate", "180"}},
    {TransformKind::Rotate270, {"-rotate", "270"}},
};

// 4:4:4, 4:2:2, 4:2:0 and gray, each with partial MCUs at the right and bottom.
const Sampling kCropSamplings[] = {kSamplings[0], kSamplings[1], kSamplings[2], kSamplings[5]};

TEST(Crop, EachFileHoldsTheCoefficientsOfItsRegionAfterEachTransform) {
  TempDir dir;
  std::vector<std::string> names;
  std::vector<CoefficientImage> sources;
  unsigned seed = 3;
  for (const Sampling& sampling : kCropSamplings) {
    std::string jpeg = encode(random_image(100, 75, sampling, seed++));
    names.push_back(std::string(sampling.name) + ".jpg");
    dir.write(names.back(), jpeg);
    sources.push_back(decode(jpeg));
  }
  for (const KindSwitch& kind : kKindSwitches) {
    for (bool trim : {false, true}) {
      for (const Region& region : kRegions) {
        std::vector<std::string> args = {"-crop", region.text};
        if (trim) args.push_back("-trim");
        args.insert(args.end(), kind.args.begin(), kind.args.end());
        args.insert(args.end(), names.begin(), names.end());
        SCOPED_TRACE(::testing::PrintToString(args));
        RunResult r = run_in(dir, kOrvex, args, kWithoutProgress);
        ASSERT_EQ(r.status, 0) << r.err;
        for (std::size_t i = 0; i < names.size(); ++i) {
          SCOPED_TRACE(names[i]);
          std::string output = names[i].substr(0, names[i].size() - 4) + "_crop.jpg";
          CoefficientImage transformed = reference_transform(sources[i], kind.kind, trim, false);
          EXPECT_EQ(first_difference(cropped(transformed, region), decode(dir.read(output))), "");
          std::remove(dir.file(output).c_str());
        }
      }
    }
  }
}

TEST(Crop, TheEarlierBuildsCropToo) {
  TempDir dir;
  std::string jpeg = encode(random_image(100, 75, kSamplings[2], 9));
  dir.write("a.jpg", jpeg);
  const Region& region = kRegions[1];
  const BuildCase cases[] = {
      {kOrvelt, {"-rotate", "270", "-cr", region.text, "a.jpg"}, "a_r270.jpg"},
      {kOrvane, {"-rotate", "270", "-cr", region.text, "a.jpg", "b.jpg"}, "b.jpg"},
  };
  CoefficientImage expected =
      cropped(reference_transform(decode(jpeg), TransformKind::Rotate270, false, false), region);
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.program);
    RunResult r = run_in(dir, c.program, c.args, kWithoutProgress);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(first_difference(expected, decode(dir.read(c.output))), "");
  }
}

// Beyond the limit the source arrays and the crop's go to temporary files.
TEST(Crop, AMemoryLimitChangesNoByte) {
  TempDir dir;
  dir.write("a.jpg", encode(random_image(300, 200, kSamplings[2], 5)));
  ASSERT_EQ(run_in(dir, kOrvex, {"-crop", "151x101+77+53", "-rotate", "90", "a.jpg"}).status, 0);
  std::string unlimited = dir.read("a_crop.jpg");
  std::remove(dir.file("a_crop.jpg").c_str());
  RunResult r = run_in(dir, kOrvex,
                       {"-maxmemory", "60", "-crop", "151x101+77+53", "-rotate", "90", "a.jpg"},
                       kWithoutProgress);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.read("a_crop.jpg") == unlimited);
}

TEST(Crop, ARegionPastAFilesEdgeEndsTheBatchThere) {
  TempDir dir;
  dir.write("big.jpg", encode(random_image(64, 64, kSamplings[2], 1)));
  dir.write("small.jpg", encode(random_image(32, 32, kSamplings[2], 2)));
  dir.write("last.jpg", encode(random_image(64, 64, kSamplings[2], 3)));
  RunResult r = run_in(dir, kOrvex, {"-crop", "+40+8", "big.jpg", "small.jpg", "last.jpg"},
                       kWithoutProgress);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(kOrvex + ": crop region +40+8 starts outside the 32x32 image\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(decode(dir.read("big_crop.jpg")).width, 32);
  EXPECT_FALSE(dir.exists("last_crop.jpg"));
}

// The region is in the upright image's pixels, and the EXIF pixel size becomes the
// crop's; the orientation's turn trims as -autorotate always does.
TEST(Crop, WithAutorotateTheRegionIsInTheUprightImage) {
  struct UprightCase {
    int orientation;
    TransformKind kind;
  };
  const UprightCase cases[] = {{1, TransformKind::None},
                               {3, TransformKind::Rotate180},
                               {6, TransformKind::Rotate90},
                               {8, TransformKind::Rotate270}};
  const Region region = {"20x30+5+10", true, 20, 30, 5, 10};
  for (const UprightCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation);
    exif_test::ExifContents contents = exif_test::camera_contents(true, c.orientation, 52, 36, "");
    contents.order = {exif_test::Section::ExifIfd, exif_test::Section::GpsIfd};
    exif_test::BuiltExif built = exif_test::build_exif(contents);
    FixtureImage image;
    image.width = 52;
    image.height = 36;
    std::string jpeg = exif_test::jpeg_with_app1(image, {built.data});
    TempDir dir;
    dir.write("a.jpg", jpeg);
    RunResult r =
        run_in(dir, kOrvex, {"-autorotate", "-crop", region.text, "a.jpg"}, kWithoutProgress);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string output = dir.read("a_auto.jpg");
    CoefficientImage expected =
        cropped(reference_transform(decode(jpeg), c.kind, true, false), region);
    EXPECT_EQ(first_difference(expected, decode(output)), "");

    std::string block = built.data;
    exif_test::BlockWriter w(true);
    w.put16(&block, built.value_at(exif_test::Ifd::Ifd0, exif_test::kOrientation), 1);
    w.put16(&block, built.value_at(exif_test::Ifd::Exif, exif_test::kPixelWidth),
            static_cast<std::uint32_t>(expected.width));
    w.put16(&block, built.value_at(exif_test::Ifd::Exif, exif_test::kPixelHeight),
            static_cast<std::uint32_t>(expected.height));
    EXPECT_EQ(exif_test::exif_of(output), block);
  }
  // The 52x36 photo stands 32x52 once turned by 90 degrees and trimmed.
  TempDir dir;
  exif_test::ExifContents contents = exif_test::camera_contents(true, 6, 52, 36, "");
  FixtureImage image;
  image.width = 52;
  image.height = 36;
  dir.write("a.jpg", exif_test::jpeg_with_app1(image, {exif_test::build_exif(contents).data}));
  RunResult r = run_in(dir, kOrvex, {"-autorotate", "-crop", "+32+0", "a.jpg"}, kWithoutProgress);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(kOrvex + ": crop region +32+0 starts outside the 32x52 image\n"),
            std::string::npos)
      << r.err;
}

// Without -autorotate the markers travel as the copy mode says, untouched.
}  // namespace
