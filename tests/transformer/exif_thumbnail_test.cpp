// The EXIF thumbnail through the upright transform: turned like the image and put
// back in its place, or dropped with IFD1's link when it cannot be, never left
// showing the old orientation.
#include <gtest/gtest.h>

#include "tests/transformer/exif_test_support.h"
#include "transformer/metadata/thumbnail_transform.h"

using namespace exif_test;

namespace {

// The size is repeated in with_thumbnail's call of camera_contents and in patched_block, so the
// three must change together. Both sides are multiples of 16, so no turn trims the image and the
// output is exactly 48 x 32 or 32 x 48.
FixtureImage main_image() {
  FixtureImage image;
  image.width = 48;
  image.height = 32;
  return image;
}

FixtureImage thumbnail_image(int width, int height) {
  FixtureImage image;
  image.width = width;
  image.height = height;
  image.quality = 75;
  return image;
}

struct Placed {
  BuiltExif built;
  std::string jpeg;
};

// Camera order puts the thumbnail last; first, nothing may grow into what follows.
Placed with_thumbnail(int orientation, const std::string& thumbnail, bool big_endian = true,
                      bool thumbnail_first = false) {
  Placed placed;
  ExifContents contents = camera_contents(big_endian, orientation, 48, 32, thumbnail);
  if (thumbnail_first)
    contents.order = {Section::Thumbnail, Section::ExifIfd, Section::GpsIfd, Section::Ifd1};
  placed.built = build_exif(contents);
  placed.jpeg = jpeg_with_app1(main_image(), {placed.built.data});
  return placed;
}

// The block as the upright run must leave it apart from the thumbnail: tag 1,
// the output's size.
std::string patched_block(const BuiltExif& built, bool big_endian, int orientation) {
  // Working on a copy of the input block means that a byte not patched here is expected to come
  // out unchanged. The offsets are the builder's own, so the expectation does not lean on the
  // layout reader.
  std::string expected = built.data;
  BlockWriter w(big_endian);
  w.put16(&expected, built.value_at(Ifd::Ifd0, kOrientation), 1);
  // Orientations 5 to 8 exchange the sides: 6 expects a width of 32 and a height of 48, while 3
  // keeps 48 and 32.
  bool swapped = swaps_axes(orientation);
  w.put16(&expected, built.value_at(Ifd::Exif, kPixelWidth), swapped ? 32 : 48);
  w.put16(&expected, built.value_at(Ifd::Exif, kPixelHeight), swapped ? 48 : 32);
  return expected;
}

TEST(ExifThumbnail, IsTurnedWithTheImageAndPutBackInItsPlace) {
  struct ThumbnailCase {
    const char* name;
    int width, height;
    int kept_width, kept_height;  // as stored, after the trim of orientation 7
  };
  // The trim keeps whole MCUs of 16 pixels, so 44 x 30 keeps 32 x 16. The first size loses
  // nothing, which separates faults of turning from faults of trimming.
  const ThumbnailCase cases[] = {
      {"whole MCUs", 48, 32, 48, 32},
      {"partial MCUs", 44, 30, 32, 16},
  };
  for (const ThumbnailCase& c : cases) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(::testing::Message() << c.name << ", orientation " << orientation);
      // Alternating the byte order covers both without doubling the runs: odd orientations are
      // big-endian, even ones little-endian.
      bool big_endian = orientation % 2 == 1;
      std::string old_thumbnail = make_jpeg(thumbnail_image(c.width, c.height));
      Placed placed = with_thumbnail(orientation, old_thumbnail, big_endian);
      MarkerRunResult run = run_markers(placed.jpeg);
      std::string block = exif_of(run.output);
      // The offsets recorded for the input are used on the output below, which holds only while
      // the block keeps its size and nothing in it moves.
      ASSERT_EQ(block.size(), placed.built.data.size());

      BlockWriter w(big_endian);
      std::size_t length_at = placed.built.value_at(Ifd::Ifd1, kThumbnailLength);
      std::size_t length = w.get32(block, length_at);
      ASSERT_GT(length, 0u);
      // This has to stop the test, not just fail it: the subtraction below is unsigned and would
      // wrap to a huge count if the new thumbnail were longer than the old one.
      ASSERT_LE(length, old_thumbnail.size());
      std::size_t at = placed.built.thumbnail_at;
      std::string new_thumbnail = block.substr(at, length);
      // A turned thumbnail may be shorter than the one it replaces. The rest of the old room must
      // be zeros, so that no tail of the unturned picture stays in the file.
      EXPECT_EQ(block.substr(at + length, old_thumbnail.size() - length),
                std::string(old_thumbnail.size() - length, '\0'));

      DecodedImage stored = decode_plain(old_thumbnail), shown = decode_plain(new_thumbnail);
      // Pixels are compared rather than bytes, because a turned JPEG is coded anew. A difference
      // of up to 2 levels is allowed for decoding, and a negative result fails as well.
      int worst = worst_difference(stored, orientation, shown);
      EXPECT_GE(worst, 0);
      EXPECT_LE(worst, 2);
      // An upright thumbnail must come through byte for byte, so even a lossless rewrite would
      // fail here.
      if (orientation == 1) {
        EXPECT_EQ(new_thumbnail, old_thumbnail);
      }
      // The sides are crossed because orientation 7 swaps the axes: the 44 x 30 thumbnail is
      // trimmed to 32 x 16 and shown as 16 x 32.
      if (orientation == 7) {
        EXPECT_EQ(shown.width, c.kept_height);
        EXPECT_EQ(shown.height, c.kept_width);
      }

      std::string expected = patched_block(placed.built, big_endian, orientation);
      w.put32(&expected, length_at, static_cast<std::uint32_t>(length));
      // The thumbnail's whole old room is taken from the output, since its picture and padding
      // were checked above. The final comparison therefore tests everything outside it: the
      // tables, the patched tags and the new length.
      expected.replace(at, old_thumbnail.size(), block.substr(at, old_thumbnail.size()));
      EXPECT_EQ(block, expected);
    }
  }
}

// The same coefficients arithmetic-coded, which for a picture of this size takes
// less room than the Huffman-coded copy a transform writes.
std::string arithmetic_coded(const std::string& jpeg) {
  jpeg_decompress_struct source;
  jpeg_compress_struct destination;
  jpeg_error_mgr source_errors, destination_errors;
  // The standard handler ends the process on a fatal error, so the steps below need no checks of
  // their own. Each err must be set before its create call, which may already report through it.
  source.err = jpeg_std_error(&source_errors);
  destination.err = jpeg_std_error(&destination_errors);
  jpeg_create_decompress(&source);
  jpeg_create_compress(&destination);
  jpeg_mem_src(&source, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(&source, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&source);
  // This call also resets the destination to the library's defaults, so the two settings below
  // have to follow it.
  jpeg_copy_critical_parameters(&source, &destination);
  destination.arith_code = TRUE;
  destination.write_JFIF_header = FALSE;
  MemoryDestination output;
  jpeg_mem_dest(&destination, &output.buffer, &output.size);
  // This only registers the arrays; the coefficients are written by jpeg_finish_compress. The
  // arrays belong to the source, so the source must stay alive until then.
  jpeg_write_coefficients(&destination, arrays);
  jpeg_finish_compress(&destination);
  jpeg_destroy_compress(&destination);
  jpeg_finish_decompress(&source);
  jpeg_destroy_decompress(&source);
  return output.bytes();
}

// The low quality and the arithmetic coding keep the file small for its 240 x 180 pixels, so that
// its turned copy outgrows it. TheCompactThumbnailGrowsWhenTurned checks that this still holds.
std::string compact_thumbnail() {
  FixtureImage image = thumbnail_image(240, 180);
  image.quality = 30;
  return arithmetic_coded(make_jpeg(image));
}

// A JPEG file whose frame claims width x height.
std::string claiming_size(std::string jpeg, int width, int height) {
  // The argument must be a baseline JPEG, whose frame header starts with FF C0. Two length bytes
  // and one precision byte follow the marker, so the height is at +5 and the width at +7, high
  // byte first: 2048 is stored as 08 00.
  std::size_t sof = jpeg.find("\xFF\xC0");
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xFF);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

TEST(ExifThumbnail, OneThatCannotBePutBackIsDroppedWithItsLink) {
  const std::string good = make_jpeg(thumbnail_image(48, 32));
  struct DropCase {
    const char* name;
    std::string thumbnail;
    int moved_start;  // -1: where the builder put it; else the offset IFD1 names
    bool first;       // the thumbnail before the tables, so that it cannot grow
  };
  // Starts are counted from the TIFF header. 0x7FFF is 32767, far past the end of this small
  // block. In the last case 8 bytes from offset 0 cover exactly the 8-byte TIFF header, so zeroing
  // them would destroy the block.
  const DropCase cases[] = {
      {"not a JPEG file", std::string(300, 'x'), -1, false},
      {"cut in its scan", good.substr(0, good.size() / 2), -1, false},
      {"larger than a thumbnail can be", claiming_size(good, 2048, 1024), -1, false},
      {"larger once turned, with tables after it", compact_thumbnail(), -1, true},
      {"outside the marker", good, 0x7FFF, false},
      {"over the TIFF header", std::string(8, 'x'), 0, false},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    Placed placed = with_thumbnail(6, c.thumbnail, true, c.first);
    std::size_t start_at = placed.built.value_at(Ifd::Ifd1, kThumbnailStart);
    BlockWriter w(true);
    if (c.moved_start >= 0) {
      w.put32(&placed.built.data, start_at, static_cast<std::uint32_t>(c.moved_start));
      // The start was edited after with_thumbnail had built the file, so the file is made again
      // from the changed block.
      placed.jpeg = jpeg_with_app1(main_image(), {placed.built.data});
    }
    MarkerRunResult run = run_markers(placed.jpeg);
    std::string expected = patched_block(placed.built, true, 6);
    // Zero in IFD0's link means that no table follows. IFD1's own entries stay in the block, but
    // no reader following the links gets to them.
    w.put32(&expected, placed.built.ifd0_link_at(), 0);
    // The thumbnail's bytes are blanked only where IFD1 really names them. With a moved start the
    // bytes it points to are not the thumbnail's, so nothing but the link and the usual tags may
    // change.
    if (c.moved_start < 0)
      expected.replace(placed.built.thumbnail_at, c.thumbnail.size(),
                       std::string(c.thumbnail.size(), '\0'));
    EXPECT_EQ(exif_of(run.output), expected);
  }
}

// IFD1's own orientation says how the thumbnail is stored; upright, it says 1. An
// upright photo's thumbnail is not touched, so neither is its orientation.
TEST(ExifThumbnail, ATurnedThumbnailTurnsByItsOwnOrientationAndSaysOne) {
  struct OwnCase {
    int image, thumbnail;  // the orientations of IFD0 and IFD1
    int turn;              // the orientation the thumbnail is turned upright from; 0: none
  };
  const std::string thumbnail = make_jpeg(thumbnail_image(48, 32));
  // The middle case tells the two tags apart: the image is turned by 6 while its thumbnail is
  // turned by 3, so using IFD0's value for both would fail.
  for (OwnCase c : {OwnCase{6, 6, 6}, OwnCase{6, 3, 3}, OwnCase{1, 6, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.image << " " << c.thumbnail);
    ExifContents contents = camera_contents(true, c.image, 48, 32, thumbnail);
    contents.ifd1.push_back(short_field(kOrientation, c.thumbnail));
    BuiltExif built = build_exif(contents);
    MarkerRunResult run = run_markers(jpeg_with_app1(main_image(), {built.data}));
    std::string block = exif_of(run.output);
    BlockWriter w(true);
    EXPECT_EQ(w.get16(block, built.value_at(Ifd::Ifd1, kOrientation)),
              c.turn == 0 ? static_cast<std::uint32_t>(c.thumbnail) : 1u);
    // The length comes from the output, as turning may have changed it, while the thumbnail's
    // start is still the builder's.
    std::size_t length = w.get32(block, built.value_at(Ifd::Ifd1, kThumbnailLength));
    std::string now = block.substr(built.thumbnail_at, length);
    if (c.turn == 0) {
      EXPECT_EQ(now, thumbnail);
      continue;
    }
    int worst = worst_difference(decode_plain(thumbnail), c.turn, decode_plain(now));
    EXPECT_GE(worst, 0);
    EXPECT_LE(worst, 2);
  }
}

// The block's last item may take the room up to the marker's limit.
TEST(ExifThumbnail, OneThatGrowsWhenTurnedGrowsTheBlockWhenItIsLast) {
  const std::string thumbnail = compact_thumbnail();
  Placed placed = with_thumbnail(6, thumbnail);
  MarkerRunResult run = run_markers(placed.jpeg);
  std::string block = exif_of(run.output);
  // This shows that the block really grew; otherwise the checks below could pass without the path
  // being taken.
  ASSERT_GT(block.size(), placed.built.data.size());
  std::size_t length =
      BlockWriter(true).get32(block, placed.built.value_at(Ifd::Ifd1, kThumbnailLength));
  // The new length must reach exactly to the block's end, leaving neither a gap nor bytes beyond
  // it.
  EXPECT_EQ(placed.built.thumbnail_at + length, block.size());
  DecodedImage turned = decode_plain(block.substr(placed.built.thumbnail_at, length));
  int worst = worst_difference(decode_plain(thumbnail), 6, turned);
  EXPECT_GE(worst, 0);
  EXPECT_LE(worst, 2);
  std::string expected = patched_block(placed.built, true, 6);
  // Only the part before the thumbnail can be compared, as the rest has a new size. The length
  // field is copied from the output because its value was checked against the block's end above.
  EXPECT_EQ(block.substr(0, placed.built.thumbnail_at),
            expected.substr(0, placed.built.thumbnail_at)
                .replace(placed.built.value_at(Ifd::Ifd1, kThumbnailLength), 4,
                         block.substr(placed.built.value_at(Ifd::Ifd1, kThumbnailLength), 4)));
}

// Otherwise the cases above would not show the paths they name.
TEST(ExifThumbnail, TheCompactThumbnailGrowsWhenTurned) {
  std::string thumbnail = compact_thumbnail();
  std::vector<JOCTET> turned;
  // Rotate90 is the turn for orientation 6, the one the growing and dropping tests use.
  TransformRequest request = engine_test::request_for(TransformKind::Rotate90, true);
  ASSERT_TRUE(transform_thumbnail(reinterpret_cast<const JOCTET*>(thumbnail.data()),
                                  thumbnail.size(), request, 1 << 16, &turned));
  EXPECT_GT(turned.size(), thumbnail.size());
  // With only the old size as its limit the same turn must fail. The vector still holds the first
  // result here, so finding it empty shows that a failure clears it.
  EXPECT_FALSE(transform_thumbnail(reinterpret_cast<const JOCTET*>(thumbnail.data()),
                                   thumbnail.size(), request, thumbnail.size(), &turned));
  EXPECT_TRUE(turned.empty());
}

TEST(ExifThumbnail, IfdOneWithoutAJpegThumbnailIsUnlinked) {
  ExifContents contents = camera_contents(false, 8, 48, 32, "");
  contents.ifd1 = {short_field(0x0103, 1), long_field(0x0111, 8)};  // strips, uncompressed
  // Without a thumbnail section, IFD1 holds only the two strip fields and names no JPEG data. Its
  // link is cleared, but its bytes are expected to stay.
  contents.order = {Section::ExifIfd, Section::Ifd1, Section::GpsIfd};
  BuiltExif built = build_exif(contents);
  MarkerRunResult run = run_markers(jpeg_with_app1(main_image(), {built.data}));
  std::string expected = patched_block(built, false, 8);
  BlockWriter(false).put32(&expected, built.ifd0_link_at(), 0);
  EXPECT_EQ(exif_of(run.output), expected);
}

// A sub-IFD pointer names the second half of IFD0's link, which reads as a table too
// long to be one while the link names IFD1. Unlinking IFD1 makes it an empty table
// inside IFD0: the edited copy no longer reads, so it is not written.
TEST(ExifThumbnail, AnUnlinkThatBreaksAnotherTableLeavesTheBlockOut) {
  constexpr std::uint16_t kSubIfds = 0x014A;
  constexpr std::size_t kTiffStart = 6;
  ExifContents contents = camera_contents(true, 8, 48, 32, "");
  contents.ifd1 = {short_field(0x0103, 1), long_field(0x0111, 8)};  // strips, uncompressed
  contents.order = {Section::ExifIfd, Section::Ifd1};
  // The link is four bytes, and in big-endian order its last two hold IFD1's offset, which a
  // reader takes for an entry count at 12 bytes an entry. The 6 is taken off because TIFF offsets
  // count from after the "Exif" prefix.
  const std::size_t link_half = build_exif(contents).ifd0_link_at() + 2 - kTiffStart;
  contents.exif.push_back(long_field(kSubIfds, static_cast<std::uint32_t>(link_half)));
  // The second build adds the pointer to the EXIF IFD, not to IFD0, so the link measured in the
  // first build must still be at the same place.
  BuiltExif built = build_exif(contents);
  std::vector<JOCTET> block = bytes_of(built.data);
  ExifLayout layout;
  // The input has to read without a problem, or the message below could come from the input and
  // not from the edit.
  ASSERT_EQ(read_exif_layout(block.data(), block.size(), &layout), ExifProblem::None);

  ::testing::internal::CaptureStderr();
  MarkerRunResult run = run_markers(jpeg_with_app1(main_image(), {built.data}));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(": damaged EXIF block (two IFDs share bytes): left out rather than "
                     "written half edited\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(exif_of(run.output), "");
}

TEST(ExifThumbnail, GoesGrayWithAGrayOutput) {
  std::string thumbnail = make_jpeg(thumbnail_image(48, 32));
  std::vector<JOCTET> turned;
  TransformRequest request = engine_test::request_for(TransformKind::Rotate180, true, true);
  // The old size is enough as the limit: without its color components the thumbnail must fit its
  // own room.
  ASSERT_TRUE(transform_thumbnail(reinterpret_cast<const JOCTET*>(thumbnail.data()),
                                  thumbnail.size(), request, thumbnail.size(), &turned));
  DecodedImage shown = decode_plain(string_of(turned));
  EXPECT_EQ(shown.components, 1);
  // The original is decoded to gray as well, which for a YCbCr file yields its luma alone, the
  // component that a gray transform keeps. Orientation 3 in the comparison matches Rotate180.
  DecodedImage stored = decode_jpeg(
      thumbnail, [](jpeg_decompress_struct& cinfo) { cinfo.out_color_space = JCS_GRAYSCALE; });
  int worst = worst_difference(stored, 3, shown);
  EXPECT_GE(worst, 0);
  EXPECT_LE(worst, 2);
}

}  // namespace
