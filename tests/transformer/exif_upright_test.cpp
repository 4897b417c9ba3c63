// The upright transform of a photo by its orientation, run as the driver will run
// it: the pixels come out as the orientation says they are shown, the tags say
// 1, and the EXIF block differs from the input's only in the patched fields.
#include <gtest/gtest.h>

#include "tests/transformer/exif_test_support.h"

using namespace exif_test;

namespace {

// Each test builds a small JPEG with EXIF or XMP data of a known orientation, sends it through
// run_markers, and compares the output with what can be worked out from the input. ImageCase rows
// become images through fixture_of, and the expected size comes from cuts_width, cuts_height and
// whole. Expected EXIF bytes are the input's own block with three fields rewritten, so a stray
// change elsewhere in the block fails too. The XMP rewrite is checked twice, once directly on a
// packet in memory and once as part of a whole run.
struct ImageCase {
  const char* name;
  int width, height, components, h_samp, v_samp;
};

// Whole MCUs, edges the transforms must trim, and gray.
const ImageCase kImages[] = {
    {"4:2:0, whole MCUs", 48, 32, 3, 2, 2},
    {"4:2:0, partial MCUs", 52, 36, 3, 2, 2},
    {"4:2:2, partial MCUs", 44, 20, 3, 2, 1},
    {"gray, partial blocks", 30, 21, 1, 1, 1},
};

FixtureImage fixture_of(const ImageCase& c) {
  FixtureImage image;
  image.width = c.width;
  image.height = c.height;
  image.components = c.components;
  image.jpeg_space = c.components == 1 ? JCS_GRAYSCALE : JCS_YCbCr;
  image.h_samp = c.h_samp;
  image.v_samp = c.v_samp;
  return image;
}

// The stored edges that the upright transform moves off the right or the bottom,
// where a partial MCU cannot stand.
bool cuts_width(int orientation) {
  // Orientations 2 and 3 move the stored right edge to the left, while 7 and 8 move it to the top.
  // A partial MCU there would end up in front of whole ones, so the width is trimmed.
  return orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
}
bool cuts_height(int orientation) {
  // The stored bottom edge goes to the top for 3 and 4, and to the left for 6 and 7. Orientation 5
  // is in neither list: a plain transpose keeps the right and bottom edges at the far sides, so
  // nothing is cut.
  return orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
}

// Integer division drops the remainder: whole(52, 16) is 48 and whole(21, 8) is 16. An extent
// smaller than one MCU would give 0, so the images must be at least one MCU in each direction that
// is cut.
int whole(int extent, int mcu) { return extent / mcu * mcu; }

TEST(ExifUpright, EachOrientationComesOutUprightWithTagOneAndItsSize) {
  for (const ImageCase& image : kImages) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(::testing::Message() << image.name << ", orientation " << orientation);
      // Even orientations use big-endian blocks and odd ones little-endian, so both byte orders
      // are patched for each image.
      bool big_endian = orientation % 2 == 0;
      ExifContents contents =
          camera_contents(big_endian, orientation, image.width, image.height, "");
      contents.order = {Section::ExifIfd, Section::GpsIfd};
      BuiltExif built = build_exif(contents);
      std::string jpeg = jpeg_with_app1(fixture_of(image), {built.data});

      MarkerRunResult run = run_markers(jpeg);
      EXPECT_EQ(run.choice.problem, ExifProblem::None);
      DecodedImage stored = decode_plain(jpeg), shown = decode_plain(run.output);
      // The trim is worked out in stored axes, before any swap. The 52x36 4:2:0 image has 16x16
      // MCUs, so orientation 6 cuts the height to 32 and keeps the width of 52, which comes out as
      // 32x52. Orientation 3 cuts both and gives 48x32.
      int stored_width =
          cuts_width(orientation) ? whole(image.width, 8 * image.h_samp) : image.width;
      int stored_height =
          cuts_height(orientation) ? whole(image.height, 8 * image.v_samp) : image.height;
      EXPECT_EQ(shown.width, swaps_axes(orientation) ? stored_height : stored_width);
      EXPECT_EQ(shown.height, swaps_axes(orientation) ? stored_width : stored_height);
      // The two decodes may differ by up to 2 per sample, because the inverse DCT of a turned or
      // mirrored block can round differently. The lower bound makes a negative result fail instead
      // of passing as a small difference.
      int worst = worst_difference(stored, orientation, shown);
      EXPECT_GE(worst, 0);
      EXPECT_LE(worst, 2);

      std::string expected = built.data;
      // The writer must use the block's own byte order, or the patched values would be stored with
      // their bytes swapped. The dimensions written are those of the decoded output, after
      // trimming and swapping, not those of the input.
      BlockWriter w(big_endian);
      w.put16(&expected, built.value_at(Ifd::Ifd0, kOrientation), 1);
      w.put16(&expected, built.value_at(Ifd::Exif, kPixelWidth),
              static_cast<std::uint32_t>(shown.width));
      w.put16(&expected, built.value_at(Ifd::Exif, kPixelHeight),
              static_cast<std::uint32_t>(shown.height));
      EXPECT_EQ(exif_of(run.output), expected);
    }
  }
}

// The length is given because the header ends in a NUL that belongs to it: 28 characters and the
// NUL make 29. Built from the bare literal, the string would stop before that NUL.
const std::string kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);

std::string xmp_packet(const std::string& description) {
  return kXmpHeader +
         "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf="
         "'http://www.w3.org/1999/02/22-rdf-syntax-ns#' xmlns:tiff='http://ns.adobe.com/tiff/1.0/'>" +
         description + "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

TEST(ExifUpright, TheUprightRunResetsTheXmpOrientationToo) {
  BuiltExif exif = build_exif(camera_contents(true, 6, 48, 32, ""));
  std::string xmp = xmp_packet("<rdf:Description tiff:Orientation=\"6\"/>");
  // Both markers are APP1 and both say 6, so the run has to tell them apart by their headers and
  // reset each in its own way.
  std::string jpeg = jpeg_with_app1(fixture_of(kImages[0]), {exif.data, xmp});
  MarkerRunResult run = run_markers(jpeg);
  EXPECT_EQ(run.choice.kind, TransformKind::Rotate90);
  EXPECT_EQ(app1_starting(run.output, kXmpHeader),
            xmp_packet("<rdf:Description tiff:Orientation=\"1\"/>"));
}

// Only the first EXIF marker chooses the turn, and a damaged one is copied as it is
// and its problem reported; every later block then says 1 too, so that no reader
// of a later one turns the photo again.
TEST(ExifUpright, TheFirstExifMarkerDecides) {
  std::string upright = build_exif(camera_contents(false, 1, 48, 32, "")).data;
  BuiltExif turned_block = build_exif(camera_contents(true, 6, 48, 32, ""));
  std::string turned = turned_block.data;
  std::string turned_reset = turned;
  BlockWriter(true).put16(&turned_reset, turned_block.value_at(Ifd::Ifd0, kOrientation), 1);
  std::string damaged = turned;
  damaged[7] = 'X';  // no byte order
  struct FirstCase {
    const char* name;
    std::vector<std::string> markers, copied;
    TransformKind kind;
    ExifProblem problem;
  };
  const FirstCase cases[] = {
      {"upright first", {upright, turned}, {upright, turned_reset}, TransformKind::None,
       ExifProblem::None},
      {"damaged first", {damaged, turned}, {damaged, turned_reset}, TransformKind::None,
       ExifProblem::NoByteOrder},
      {"no EXIF marker", {}, {}, TransformKind::None, ExifProblem::None},
  };
  for (const FirstCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string jpeg = jpeg_with_app1(fixture_of(kImages[0]), c.markers);
    MarkerRunResult run = run_markers(jpeg);
    EXPECT_EQ(run.choice.kind, c.kind);
    EXPECT_EQ(run.choice.problem, c.problem);
    std::vector<std::string> copied;
    for (const Segment& s : extra_markers(run.output))
      if (s.code == 0xE1) copied.push_back(s.data);
    EXPECT_EQ(copied, c.copied);
  }
}

// The orientation is read under any copy mode, but the markers go out only where
// the mode copies them.
TEST(ExifUpright, TheOrientationIsReadWhereTheMarkersAreNotCopied) {
  FixtureImage image = fixture_of(kImages[0]);
  image.comments = {"a comment"};
  std::string jpeg = jpeg_with_app1(image, {build_exif(camera_contents(true, 8, 48, 32, "")).data});
  for (MarkerCopyMode mode : {MarkerCopyMode::None, MarkerCopyMode::Comments}) {
    MarkerRun how;
    how.mode = mode;
    MarkerRunResult run = run_markers(jpeg, how);
    EXPECT_EQ(run.choice.kind, TransformKind::Rotate270);
    std::vector<Segment> expected;
    // The EXIF block is expected in neither mode, although the rotation it asks for has been
    // chosen. The comment survives in the Comments mode, and None leaves nothing behind the
    // header.
    if (mode == MarkerCopyMode::Comments) expected.push_back({0xFE, "a comment"});
    std::vector<Segment> extras = extra_markers(run.output);
    extras.erase(extras.begin());  // the library's JFIF header
    EXPECT_EQ(extras, expected);
  }
}

}  // namespace
