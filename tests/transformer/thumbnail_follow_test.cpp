// The EXIF thumbnail and pixel size through the programs when the image is turned
// or cropped by an explicit switch: they follow the image as under -autorotate,
// the orientation stays as it was (and the file's line says viewers will still
// turn by it), a crop's thumbnail shows the cropped region, and a thumbnail that
// cannot follow is dropped with a line, not a warning.
#include <gtest/gtest.h>

#include "tests/transformer/exif_test_support.h"

using namespace exif_test;
using transformer_test::kWithoutProgress;

namespace {

const std::string kOrvex = PROGRAM_ORVEX;

// Smooth pixels, so that a region encoded again stays close to the original.
FixtureImage smooth(int width, int height, int quality) {
  FixtureImage image;
  image.width = width;
  image.height = height;
  image.quality = quality;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        image.pixels.push_back(static_cast<unsigned char>((x * 3 + y * 2 + c * 60) & 0xFF));
  return image;
}

struct Photo {
  BuiltExif built;
  std::string thumbnail;
  std::string jpeg;
};

Photo photo_with_thumbnail(int orientation, const std::string& thumbnail) {
  Photo photo;
  photo.thumbnail = thumbnail;
  photo.built = build_exif(camera_contents(true, orientation, 64, 48, thumbnail));
  photo.jpeg = jpeg_with_app1(smooth(64, 48, 90), {photo.built.data});
  return photo;
}

std::string thumbnail_in(const std::string& block, const BuiltExif& built) {
  std::size_t length = BlockWriter(true).get32(block, built.value_at(Ifd::Ifd1, kThumbnailLength));
  return block.substr(built.thumbnail_at, length);
}

std::uint32_t field16(const std::string& block, const BuiltExif& built, Ifd ifd, std::uint16_t tag) {
  return BlockWriter(true).get16(block, built.value_at(ifd, tag));
}

// The largest difference between the region [x, x + shown.width) x [y, ...) of
// stored and shown; -1 when the region does not fit.
int worst_in_region(const DecodedImage& stored, int x, int y, const DecodedImage& shown) {
  if (x + shown.width > stored.width || y + shown.height > stored.height) return -1;
  int worst = 0;
  for (int row = 0; row < shown.height; ++row)
    for (int i = 0; i < shown.width * shown.components; ++i)
      worst = std::max(worst, std::abs(shown.row(row)[i] -
                                       stored.row(y + row)[x * stored.components + i]));
  return worst;
}

TEST(ThumbnailFollow, AnExplicitTurnTurnsTheThumbnailAndSizeAndKeepsTheOrientation) {
  for (int orientation : {6, 1}) {
    SCOPED_TRACE(::testing::Message() << "orientation " << orientation);
    Photo photo = photo_with_thumbnail(orientation, make_jpeg(smooth(32, 24, 75)));
    TempDir dir;
    dir.write("a.jpg", photo.jpeg);
    RunResult r = run_in(dir, kOrvex, {"-rotate", "90", "-copy", "all", "a.jpg"}, kWithoutProgress);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string block = exif_of(dir.read("a_r090.jpg"));
    EXPECT_EQ(field16(block, photo.built, Ifd::Ifd0, kOrientation),
              static_cast<std::uint32_t>(orientation));
    EXPECT_EQ(field16(block, photo.built, Ifd::Exif, kPixelWidth), 48u);
    EXPECT_EQ(field16(block, photo.built, Ifd::Exif, kPixelHeight), 64u);
    DecodedImage turned = decode_plain(thumbnail_in(block, photo.built));
    int worst = worst_difference(decode_plain(photo.thumbnail), 6, turned);
    EXPECT_GE(worst, 0);
    EXPECT_LE(worst, 2);
    bool says = r.err.find("orientation 6 kept: viewers will also turn the photo by it\n") !=
                std::string::npos;
    EXPECT_EQ(says, orientation == 6) << r.err;
  }
}

TEST(ThumbnailFollow, ACropsThumbnailShowsTheCroppedRegion) {
  struct CropCase {
    const char* name;
    const char* crop;
    int x, y, width, height;  // the region in the half-size thumbnail
    int tolerance;
  };
  const CropCase cases[] = {
      {"on the thumbnail's grid, cut losslessly", "32x32+32+0", 16, 0, 16, 16, 2},
      {"off its grid, encoded again", "32x32+16+16", 8, 8, 16, 16, 12},
  };
  for (const CropCase& c : cases) {
    SCOPED_TRACE(c.name);
    Photo photo = photo_with_thumbnail(1, make_jpeg(smooth(32, 24, 90)));
    TempDir dir;
    dir.write("a.jpg", photo.jpeg);
    RunResult r = run_in(dir, kOrvex, {"-copy", "all", "-crop", c.crop, "a.jpg"}, kWithoutProgress);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string block = exif_of(dir.read("a_crop.jpg"));
    EXPECT_EQ(field16(block, photo.built, Ifd::Exif, kPixelWidth), 32u);
    EXPECT_EQ(field16(block, photo.built, Ifd::Exif, kPixelHeight), 32u);
    DecodedImage cut = decode_plain(thumbnail_in(block, photo.built));
    EXPECT_EQ(cut.width, c.width);
    EXPECT_EQ(cut.height, c.height);
    int worst = worst_in_region(decode_plain(photo.thumbnail), c.x, c.y, cut);
    EXPECT_GE(worst, 0);
    EXPECT_LE(worst, c.tolerance);
    EXPECT_EQ(r.err.find("kept"), std::string::npos) << r.err;
  }
}

TEST(ThumbnailFollow, ADroppedThumbnailIsSaidOnTheFilesLineNotWarned) {
  Photo photo = photo_with_thumbnail(6, std::string(300, 'x'));
  for (bool quiet : {false, true}) {
    TempDir dir;
    dir.write("a.jpg", photo.jpeg);
    std::vector<std::string> args = {"-autorotate", "a.jpg"};
    if (quiet) args.insert(args.begin(), "-quiet");
    RunResult r = run_in(dir, kOrvex, args, kWithoutProgress);
    EXPECT_EQ(r.status, 0) << r.err;
    bool says = r.err.find("EXIF thumbnail left out: it cannot show the output\n") !=
                std::string::npos;
    EXPECT_EQ(says, !quiet) << r.err;
    ExifLayout layout;
    std::string block = exif_of(dir.read("a_auto.jpg"));
    std::vector<JOCTET> data = bytes_of(block);
    ASSERT_EQ(read_exif_layout(data.data(), data.size(), &layout), ExifProblem::None);
    EXPECT_FALSE(layout.ifd1.present());
  }
}

}  // namespace
