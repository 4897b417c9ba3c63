// -autorotate and -nogps through the programs: every photo of a batch turned upright
// by its own orientation, its EXIF block changed only in the patched fields, its
// thumbnail turned with it, the copy-mode rule, the refusals and warnings, and no
// GPS position left for an independent reader.
#include <gtest/gtest.h>

#include "tests/transformer/exif_test_support.h"

using namespace exif_test;
using transformer_test::BuildCase;
using transformer_test::kWithoutProgress;

namespace {

// The build defines these paths as string literals. They also serve as the expected start of error
// messages, because a run without an argv0 option gives the program its own path as argv[0].
const std::string kOrvex = PROGRAM_ORVEX;
const std::string kOrvelt = PROGRAM_ORVELT;
const std::string kOrvane = PROGRAM_ORVANE;

// Fields not set here keep the defaults of FixtureImage. A gray image gets sampling factors of 1,
// which makes its MCU 8 x 8, the size the gray row of kImages counts with.
FixtureImage photo(int width, int height, int components = 3) {
  FixtureImage image;
  image.width = width;
  image.height = height;
  image.components = components;
  image.jpeg_space = components == 1 ? JCS_GRAYSCALE : JCS_YCbCr;
  if (components == 1) image.h_samp = image.v_samp = 1;
  return image;
}

// A color image like the photos, so its edges are trimmed by MCUs of 16 x 16, whatever the MCU of
// the photo that carries it.
std::string thumbnail_of(int width, int height) {
  FixtureImage image = photo(width, height);
  image.quality = 75;
  return make_jpeg(image);
}

// The size an upright output of a stored width x height image has: the edges the
// turn would move off the right or the bottom end at the last whole MCU.
std::pair<int, int> upright_size(int orientation, int width, int height, int mcu_width,
                                 int mcu_height) {
  // A partial MCU can stand only at the right or the bottom end of a JPEG. Orientations 2, 3, 7
  // and 8 would move the right edge to the left or the top, and 3, 4, 6 and 7 would do so with the
  // bottom edge. Orientation 5 (transpose) moves neither, so it keeps the full size.
  bool cuts_width = orientation == 2 || orientation == 3 || orientation == 7 || orientation == 8;
  bool cuts_height = orientation == 3 || orientation == 4 || orientation == 6 || orientation == 7;
  // Integer division rounds down to whole MCUs: 52 x 36 with orientation 6 and MCUs of 16 keeps
  // the width 52 and cuts the height to 36 / 16 * 16 = 32. A side shorter than one MCU stays as it
  // is, since rounding would leave 0.
  int kept_width = cuts_width && width >= mcu_width ? width / mcu_width * mcu_width : width;
  int kept_height = cuts_height && height >= mcu_height ? height / mcu_height * mcu_height : height;
  // Swapped after the cut, because the MCU sides belong to the stored axes: the 52 x 32 kept above
  // is shown as 32 x 52.
  if (swaps_axes(orientation)) return {kept_height, kept_width};
  return {kept_width, kept_height};
}

// The input's block with the orientation 1 and the output's size; the thumbnail,
// when there is one, as the output holds it (checked on its own).
std::string patched_block(const BuiltExif& built, bool big_endian, int width, int height,
                          const std::string& output_block, std::size_t thumbnail_size) {
  // Starts from the input's bytes and applies just the permitted changes, so a comparison with the
  // output also catches a stray change anywhere else in the block.
  std::string expected = built.data;
  BlockWriter w(big_endian);
  // Blocks differ in the fields they hold; a field that is absent has no place to patch and is
  // skipped.
  if (built.entries.count({Ifd::Ifd0, kOrientation}))
    w.put16(&expected, built.value_at(Ifd::Ifd0, kOrientation), 1);
  // The width stands for both fields: a block that has it must have the height too. Both are
  // written as 16-bit values in the block's own byte order.
  if (built.entries.count({Ifd::Exif, kPixelWidth})) {
    w.put16(&expected, built.value_at(Ifd::Exif, kPixelWidth), static_cast<std::uint32_t>(width));
    w.put16(&expected, built.value_at(Ifd::Exif, kPixelHeight), static_cast<std::uint32_t>(height));
  }
  // With differing sizes the offsets might lie outside output_block, where substr throws. The copy
  // is then left out, and the caller's comparison fails on the size alone.
  if (thumbnail_size > 0 && output_block.size() == expected.size()) {
    // The 4-byte length and the whole old thumbnail area are taken from the output, so this
    // comparison accepts whatever stands there. Callers must decode the thumbnail themselves to
    // check it.
    std::size_t length_at = built.value_at(Ifd::Ifd1, kThumbnailLength);
    expected.replace(length_at, 4, output_block.substr(length_at, 4));
    expected.replace(built.thumbnail_at, thumbnail_size,
                     output_block.substr(built.thumbnail_at, thumbnail_size));
  }
  return expected;
}

// The thumbnail an output's block holds, by the length its IFD1 now gives.
std::string thumbnail_in(const std::string& block, const BuiltExif& built, bool big_endian) {
  // The offset comes from the input's block, as the thumbnail is expected to stay where it was;
  // just the length is read anew, in the block's byte order.
  std::size_t length =
      BlockWriter(big_endian).get32(block, built.value_at(Ifd::Ifd1, kThumbnailLength));
  return block.substr(built.thumbnail_at, length);
}

// The mcu field is the side of a square MCU and is passed to upright_size for both directions.
struct ImageCase {
  const char* name;
  int width, height, components, mcu;
};

// Partial MCUs, so that the turns which need it trim; a thumbnail whose own edges
// are trimmed too.
const ImageCase kImages[] = {
    {"4:2:0", 52, 36, 3, 16},
    {"gray", 30, 21, 1, 8},
};

// Eight photos, o1.jpg to o8.jpg, go through one run, so an orientation or a byte order carried
// over from one file to the next would show. The first loop writes the inputs and keeps their
// blocks; the second compares each output with its own block.
TEST(Autorotate, EachFileOfABatchComesOutUprightByItsOwnOrientation) {
  for (const ImageCase& image : kImages) {
    SCOPED_TRACE(image.name);
    TempDir dir;
    std::vector<std::string> args = {"-autorotate"};
    std::vector<BuiltExif> blocks;
    const std::string thumbnail = thumbnail_of(44, 30);
    for (int orientation = 1; orientation <= 8; ++orientation) {
      // Odd orientations are little-endian and even ones big-endian; the checking loop must use
      // the same rule to read the blocks.
      bool big_endian = orientation % 2 == 0;
      blocks.push_back(build_exif(
          camera_contents(big_endian, orientation, image.width, image.height, thumbnail)));
      std::string name = "o" + std::to_string(orientation) + ".jpg";
      dir.write(name, jpeg_with_app1(photo(image.width, image.height, image.components),
                                     {blocks.back().data}));
      args.push_back(name);
    }
    RunResult r = run_in(dir, kOrvex, args, kWithoutProgress);
    ASSERT_EQ(r.status, 0) << r.err;

    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(::testing::Message() << "orientation " << orientation);
      // Orientations count from 1, the vector from 0.
      const BuiltExif& built = blocks[orientation - 1];
      bool big_endian = orientation % 2 == 0;
      std::string stem = "o" + std::to_string(orientation);
      std::string input = dir.read(stem + ".jpg"), output = dir.read(stem + "_auto.jpg");
      DecodedImage stored = decode_plain(input), shown = decode_plain(output);
      auto [width, height] =
          upright_size(orientation, image.width, image.height, image.mcu, image.mcu);
      EXPECT_EQ(shown.width, width);
      EXPECT_EQ(shown.height, height);
      // Compares the stored pixels, turned by the orientation, with the output's. The lower bound
      // matters as well: a negative result would pass the upper bound alone.
      int worst = worst_difference(stored, orientation, shown);
      EXPECT_GE(worst, 0);
      EXPECT_LE(worst, 2);

      std::string block = exif_of(output);
      // Must hold before the offsets of the input's block are used on the output's; hence an
      // assertion that ends the test.
      ASSERT_EQ(block.size(), built.data.size());
      std::string new_thumbnail = thumbnail_in(block, built, big_endian);
      EXPECT_EQ(block, patched_block(built, big_endian, width, height, block, thumbnail.size()));
      // The block keeps its size, so a shorter new thumbnail leaves a gap up to the end of the old
      // one. That gap must hold zeros, not remains of the old picture.
      EXPECT_EQ(block.substr(built.thumbnail_at + new_thumbnail.size(),
                             thumbnail.size() - new_thumbnail.size()),
                std::string(thumbnail.size() - new_thumbnail.size(), '\0'));
      DecodedImage old_thumb = decode_plain(thumbnail), new_thumb = decode_plain(new_thumbnail);
      // The thumbnail is trimmed by its own MCUs, apart from the photo: 44 x 30 becomes 32 x 16
      // with orientation 3, and 16 x 44 with orientation 6.
      auto [thumb_width, thumb_height] = upright_size(orientation, 44, 30, 16, 16);
      EXPECT_EQ(new_thumb.width, thumb_width);
      EXPECT_EQ(new_thumb.height, thumb_height);
      worst = worst_difference(old_thumb, orientation, new_thumb);
      EXPECT_GE(worst, 0);
      EXPECT_LE(worst, 2);
    }
  }
}

// The order is handed to the block writer as it stands. A section missing from it is one the block
// does without, as in the row with no IFD1.
struct LayoutCase {
  const char* name;
  bool big_endian;
  std::vector<Section> order;
  bool exif_ifd_fields;  // false: IFD0 alone, holding the orientation
};

// How cameras lay out their blocks; each built here by the tests' own writer.
const LayoutCase kLayouts[] = {
    {"big-endian, IFD1 after the EXIF IFD",
     true,
     {Section::ExifIfd, Section::GpsIfd, Section::Ifd1, Section::Thumbnail},
     true},
    {"little-endian, IFD1 after the EXIF IFD",
     false,
     {Section::ExifIfd, Section::Ifd1, Section::Thumbnail},
     true},
    {"big-endian, IFD1 before the EXIF IFD",
     true,
     {Section::Ifd1, Section::Thumbnail, Section::ExifIfd, Section::GpsIfd},
     true},
    {"little-endian, thumbnail first, then IFD1 and the EXIF IFD",
     false,
     {Section::Thumbnail, Section::Ifd1, Section::ExifIfd},
     true},
    {"little-endian, no IFD1", false, {Section::ExifIfd, Section::GpsIfd}, true},
    {"big-endian, orientation in IFD0 only", true, {}, false},
};

// Photo and thumbnail are both 48 x 32, whole MCUs in each direction, so nothing is trimmed and
// the layout of the block is what varies. Orientations 3, 6 and 8 are the plain rotations.
TEST(Autorotate, CameraLayoutsComeOutUprightWithOnlyThePatchedFieldsChanged) {
  const std::string thumbnail = thumbnail_of(48, 32);
  for (const LayoutCase& c : kLayouts) {
    for (int orientation : {3, 6, 8}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", orientation " << orientation);
      ExifContents contents = camera_contents(c.big_endian, orientation, 48, 32, thumbnail);
      contents.order = c.order;
      // Without these fields patched_block expects the orientation to be the sole change.
      if (!c.exif_ifd_fields) contents.exif.clear();
      BuiltExif built = build_exif(contents);
      // Offset 0 can stand for "no thumbnail", because a block begins with its header and a real
      // thumbnail lies further on.
      bool has_thumbnail = built.thumbnail_at != 0;
      TempDir dir;
      dir.write("a.jpg", jpeg_with_app1(photo(48, 32), {built.data}));
      RunResult r = run_in(dir, kOrvex, {"-au", "a.jpg"}, kWithoutProgress);
      ASSERT_EQ(r.status, 0) << r.err;
      std::string output = dir.read("a_auto.jpg");
      DecodedImage shown = decode_plain(output);
      EXPECT_EQ(shown.width, swaps_axes(orientation) ? 32 : 48);
      int worst = worst_difference(decode_plain(dir.read("a.jpg")), orientation, shown);
      EXPECT_GE(worst, 0);
      EXPECT_LE(worst, 2);
      std::string block = exif_of(output);
      // The decoded size is passed in, so the pixel size recorded in the block is checked against
      // the picture actually written.
      EXPECT_EQ(block, patched_block(built, c.big_endian, shown.width, shown.height, block,
                                     has_thumbnail ? thumbnail.size() : 0));
      if (has_thumbnail) {
        DecodedImage turned = decode_plain(thumbnail_in(block, built, c.big_endian));
        worst = worst_difference(decode_plain(thumbnail), orientation, turned);
        EXPECT_GE(worst, 0);
        EXPECT_LE(worst, 2);
      }
    }
  }
}

// A photo with a comment, an EXIF block that says "turned by 90" and another
// application marker.
std::string marked_photo() {
  // Gives one marker of each kind the copy switches tell apart: a comment (0xFE), an EXIF block
  // (0xE1) and another application marker (0xED). Its 48 x 32 pixels come out 32 wide once turned.
  FixtureImage image = photo(48, 32);
  image.comments = {"a comment"};
  image.markers = {{0xE1, build_exif(camera_contents(true, 6, 48, 32, "")).data},
                       {0xED, "Photoshop 3.0"}};
  return make_jpeg(image);
}

// Keeps the order and any repeats, so comparing the lists also finds a marker that was moved or
// written twice.
std::vector<int> extra_codes(const std::string& jpeg) {
  std::vector<int> codes;
  for (const Segment& s : extra_markers(jpeg)) codes.push_back(s.code);
  return codes;
}

// Without a copy switch -autorotate keeps every marker, as the equal first two rows show. An
// explicit switch wins whether it stands before or after it.
TEST(Autorotate, CopiesEveryMarkerUnlessACopySwitchSaysOtherwise) {
  struct CopyCase {
    std::vector<std::string> args;
    const char* output;
    // For example, copying comments leaves 0xE0 and 0xFE, while copying none leaves 0xE0 alone.
    std::vector<int> codes;  // the library's own JFIF header first
  };
  const CopyCase cases[] = {
      {{"-autorotate"}, "a_auto.jpg", {0xE0, 0xFE, 0xE1, 0xED}},
      {{"-autorotate", "-copy", "all"}, "a_auto.jpg", {0xE0, 0xFE, 0xE1, 0xED}},
      {{"-copy", "none", "-autorotate"}, "a_c0.jpg", {0xE0}},
      {{"-autorotate", "-copy", "comments"}, "a_auto.jpg", {0xE0, 0xFE}},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    TempDir dir;
    dir.write("a.jpg", marked_photo());
    std::vector<std::string> args = c.args;
    args.push_back("a.jpg");
    RunResult r = run_in(dir, kOrvex, args, kWithoutProgress);
    ASSERT_EQ(r.status, 0) << r.err;
    // Checked first, since the name depends on the switches: with "-copy none" the file is
    // a_c0.jpg, not a_auto.jpg.
    ASSERT_TRUE(dir.exists(c.output));
    std::string output = dir.read(c.output);
    EXPECT_EQ(decode_plain(output).width, 32);  // turned whatever is copied
    EXPECT_EQ(extra_codes(output), c.codes);
  }
}

// Orientation 8 in a little-endian block without IFD1 is given to both other programs, which take
// their file names differently.
TEST(Autorotate, TheEarlierBuildsTurnUprightToo) {
  ExifContents contents = camera_contents(false, 8, 48, 32, "");
  contents.order = {Section::ExifIfd, Section::GpsIfd};
  BuiltExif built = build_exif(contents);
  std::string jpeg = jpeg_with_app1(photo(48, 32), {built.data});
  // The first program names its output itself. The file ignored.jpg is never created, so status 0
  // shows that the extra name does no harm. The second program takes the output's name as its last
  // argument.
  const BuildCase cases[] = {
      {kOrvelt, {"-au", "a.jpg", "ignored.jpg"}, "a_auto.jpg"},
      {kOrvane, {"-au", "a.jpg", "b.jpg"}, "b.jpg"},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    dir.write("a.jpg", jpeg);
    RunResult r = run_in(dir, c.program, c.args, kWithoutProgress);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string output = dir.read(c.output);
    DecodedImage shown = decode_plain(output);
    EXPECT_EQ(shown.width, 32);
    int worst = worst_difference(decode_plain(jpeg), 8, shown);
    EXPECT_GE(worst, 0);
    EXPECT_LE(worst, 2);
    std::string block = exif_of(output);
    // The turn makes 32 x 48 of 48 x 32. The thumbnail size is 0 because the block was built
    // without one.
    EXPECT_EQ(block, patched_block(built, false, 32, 48, block, 0));
  }
}

// Two different transforms are refused in either order and in short or long spelling, before
// anything is written. The second part shows what is no conflict: the same transform named twice,
// and -trim beside it.
TEST(Autorotate, IsATransformOfItsOwnBesideAnother) {
  const std::string image_usage_start =
      ": can only do one image transformation at a time\nSwitches for modifying the image:\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-autorotate", "-rotate", "90", "a.jpg"},
        std::vector<std::string>{"-flip", "h", "-au", "a.jpg"},
        std::vector<std::string>{"-au", "-transpose", "a.jpg"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    TempDir dir;
    dir.write("a.jpg", marked_photo());
    RunResult r = run_in(dir, kOrvex, args, kWithoutProgress);
    EXPECT_EQ(r.status, 1);
    // Position 0, not merely found: the refusal must be the first thing on standard error.
    EXPECT_EQ(r.err.find(kOrvex + image_usage_start), 0u) << r.err;
    // The input being the only entry proves that no output, not even a partial one, was left
    // behind.
    EXPECT_EQ(dir.list(), std::vector<std::string>{"a.jpg"});
  }
  TempDir dir;
  dir.write("a.jpg", marked_photo());
  RunResult twice = run_in(dir, kOrvex, {"-au", "-autorotate", "-trim", "a.jpg"}, kWithoutProgress);
  EXPECT_EQ(twice.status, 0) << twice.err;
  EXPECT_TRUE(dir.exists("a_auto.jpg"));
}

// A damaged block is a warning about the input, as the library's are: the file is
// written, and the run ends with status 2.
TEST(Autorotate, ADamagedExifBlockIsTakenAsUprightWithAWarningAndStatusTwo) {
  std::string damaged = build_exif(camera_contents(true, 6, 48, 32, "")).data;
  // Six bytes of "Exif" and two zeros come before the byte order mark, so the mark lies at 6 and
  // 7, and "MM" becomes "MX". The orientation 6 further on is untouched but can no longer be read.
  damaged[7] = 'X';  // no byte order mark
  std::string jpeg = jpeg_with_app1(photo(48, 32), {damaged});
  const std::string warning =
      ": damaged EXIF block (it has no byte order mark): orientation taken as 1\n";
  const BuildCase cases[] = {
      {kOrvex, {"-autorotate", "a.jpg"}, "a_auto.jpg"},
      {kOrvelt, {"-autorotate", "a.jpg"}, "a_auto.jpg"},
      {kOrvane, {"-autorotate", "a.jpg", "b.jpg"}, "b.jpg"},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.program);
    TempDir dir;
    dir.write("a.jpg", jpeg);
    RunResult r = run_in(dir, c.program, c.args, kWithoutProgress);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.program + warning), std::string::npos) << r.err;
    std::string output = dir.read(c.output);
    // Still 48 wide: the photo was not turned, although its block was built with orientation 6.
    EXPECT_EQ(decode_plain(output).width, 48);
    // The unreadable block is copied byte for byte, not patched or dropped; compare -nogps, which
    // leaves such a block out.
    EXPECT_EQ(exif_of(output), damaged);
  }
}

// Changes the first match only. The assertion needs a function returning void and leaves just this
// helper, so after a failure the calling test goes on with the text unchanged.
void replace_once(std::string* text, const std::string& from, const std::string& to) {
  std::size_t at = text->find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << *text;
  text->replace(at, from.size(), to);
}

// The length is given because the header ends in a zero byte, which a plain string literal would
// lose: 28 characters and the zero make 29.
const std::string kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);

// Pillow reads each file before and after. The tests then edit the "before" texts by the changes
// that are due and demand equality, so the loss of any other tag is noticed.
TEST(NoGps, PillowReadsNoPositionAndTheSameOtherTags) {
  SKIP_WITHOUT_PILLOW();
  std::string xmp = kXmpHeader +
                    "<x:xmpmeta xmlns:x='adobe:ns:meta/' xmlns:tiff='http://ns.adobe.com/tiff/1.0/' "
                    "xmlns:exif='http://ns.adobe.com/exif/1.0/'><rdf:Description "
                    "exif:GPSLatitude=\"48,51.4N\" tiff:Make=\"Camera Maker\"/></x:xmpmeta>";
  struct GpsCase {
    std::vector<std::string> args;
    const char* output;
    // Two flags, because they can differ: "-rot 90" turns the pixels and swaps the recorded size
    // but leaves orientation 6 in place, while -autorotate does both and sets the orientation to
    // 1.
    bool upright, turned;
  };
  const GpsCase cases[] = {
      {{"-copy", "all", "-nogps"}, "a_opt.jpg", false, false},
      {{"-nog", "-rot", "90", "-copy", "all"}, "a_r090.jpg", false, true},
      {{"-autorotate", "-nogps"}, "a_auto.jpg", true, true},
  };
  // The layouts that hold a GPS IFD; the others would have no position to remove.
  for (const LayoutCase& layout : {kLayouts[0], kLayouts[2], kLayouts[4]}) {
    for (const GpsCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << layout.name << " " << ::testing::PrintToString(c.args));
      ExifContents contents = camera_contents(layout.big_endian, 6, 48, 32, thumbnail_of(48, 32));
      contents.order = layout.order;
      TempDir dir;
      dir.write("a.jpg", jpeg_with_app1(photo(48, 32), {build_exif(contents).data, xmp}));
      std::vector<std::string> args = c.args;
      args.push_back("a.jpg");
      RunResult r = run_in(dir, kOrvex, args, kWithoutProgress);
      ASSERT_EQ(r.status, 0) << r.err;
      std::vector<std::string> before = pillow_tags(dir.file("a.jpg"));
      std::vector<std::string> after = pillow_tags(dir.file(c.output));
      ASSERT_EQ(before.size(), 4u);
      ASSERT_EQ(after.size(), 4u);
      // The input must show a position first, or its absence afterwards would prove nothing. Entry
      // 1 tells whether there is a GPS part, and entry 3 lists its tags.
      EXPECT_EQ(before[1], "True");
      EXPECT_EQ(after[1], "False");
      EXPECT_NE(before[3], "[]");
      EXPECT_EQ(after[3], "[]");
      // Only the orientation (when turned upright) and the pixel size were to change.
      if (c.upright) replace_once(&before[0], "(274, '6')", "(274, '1')");
      // Width and height trade places: 48 x 32 is recorded as 32 x 48.
      if (c.turned)
        replace_once(&before[2], "(40962, '48'), (40963, '32')", "(40962, '32'), (40963, '48')");
      EXPECT_EQ(after[0], before[0]);
      EXPECT_EQ(after[2], before[2]);
      std::string packet = app1_starting(dir.read(c.output), kXmpHeader);
      // The packet keeps its length even though the GPS property is gone, name included; the
      // camera maker beside it must survive.
      EXPECT_EQ(packet.size(), xmp.size());
      EXPECT_EQ(packet.find("GPS"), std::string::npos);
      EXPECT_NE(packet.find("tiff:Make=\"Camera Maker\""), std::string::npos);
    }
  }
}

// Where no application marker is copied, there is no position to take out either.
TEST(NoGps, OnlyMattersWhereTheMarkersAreCopied) {
  TempDir dir;
  FixtureImage image = photo(48, 32);
  image.comments = {"a comment"};
  image.markers = {{0xE1, build_exif(camera_contents(true, 1, 48, 32, "")).data}};
  dir.write("a.jpg", make_jpeg(image));
  RunResult r = run_in(dir, kOrvex, {"-nogps", "a.jpg"}, kWithoutProgress);
  ASSERT_EQ(r.status, 0) << r.err;
  // With no copy switch the comment is kept and the EXIF block is not. So -nogps does not widen
  // what is copied, whereas -autorotate does.
  EXPECT_EQ(extra_codes(dir.read("a_opt.jpg")), (std::vector<int>{0xE0, 0xFE}));
}

// A GPS value that points into the maker note leaves the maker note as it was.
TEST(NoGps, ZeroesNoByteOfAMakerNoteAGpsValuePointsInto) {
  ExifContents contents = camera_contents(true, 1, 48, 32, "");
  contents.order = {Section::ExifIfd, Section::GpsIfd};
  BuiltExif built = build_exif(contents);
  BlockWriter w(true);
  // Offsets inside the block count from the byte order mark, 6 bytes after the start of the data;
  // the final check therefore adds 6.
  std::uint32_t note = w.get32(built.data, built.value_at(Ifd::Exif, kMakerNote));
  // The latitude now claims bytes starting 8 into the maker note. Clearing the value where it
  // points would damage the note.
  w.put32(&built.data, built.value_at(Ifd::Gps, kGpsLatitude), note + 8);
  TempDir dir;
  dir.write("a.jpg", jpeg_with_app1(photo(48, 32), {built.data}));
  RunResult r = run_in(dir, kOrvex, {"-copy", "all", "-nogps", "a.jpg"}, kWithoutProgress);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string block = exif_of(dir.read("a_opt.jpg"));
  ASSERT_EQ(block.size(), built.data.size());
  EXPECT_EQ(block.substr(6 + note, maker_note().size()), maker_note());
}

// The packet breaks off inside the longitude element, so its end cannot be found. The whole packet
// is dropped, as a position might remain in the rest; the photo is still written, and status 2
// reports the warning.
TEST(NoGps, AnXmpPacketThatCannotBeReadToItsEndIsLeftOutWithAWarning) {
  std::string cut = kXmpHeader +
                    "<x:xmpmeta xmlns:x='adobe:ns:meta/' xmlns:exif='http://ns.adobe.com/exif/1.0/'>"
                    "<rdf:Description exif:GPSLatitude='48,51.4N'><exif:GPSLongitude>2,17";
  TempDir dir;
  dir.write("a.jpg", jpeg_with_app1(photo(48, 32), {cut}));
  RunResult r = run_in(dir, kOrvex, {"-copy", "all", "-nogps", "a.jpg"}, kWithoutProgress);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(kOrvex + ": damaged XMP packet (it cannot be read to its end): left out, "
                                "so that no GPS position remains\n"),
            std::string::npos)
      << r.err;
  // An empty string means that no APP1 marker with this header is left.
  EXPECT_EQ(app1_starting(dir.read("a_opt.jpg"), kXmpHeader), "");
}

// Without an EXIF orientation, the XMP one turns the photo.
TEST(Autorotate, AnXmpOrientationTurnsAPhotoWithoutAnExifOne) {
  // This packet is the photo's sole APP1 marker, so the turn can come from nowhere else.
  std::string xmp = kXmpHeader +
                    "<x:xmpmeta xmlns:x='adobe:ns:meta/' xmlns:tiff='http://ns.adobe.com/tiff/1.0/'>"
                    "<rdf:Description tiff:Orientation='6'/></x:xmpmeta>";
  TempDir dir;
  dir.write("a.jpg", jpeg_with_app1(photo(48, 32), {xmp}));
  RunResult r = run_in(dir, kOrvex, {"-autorotate", "a.jpg"}, kWithoutProgress);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string output = dir.read("a_auto.jpg");
  DecodedImage shown = decode_plain(output);
  EXPECT_EQ(shown.width, 32);
  int worst = worst_difference(decode_plain(dir.read("a.jpg")), 6, shown);
  EXPECT_GE(worst, 0);
  EXPECT_LE(worst, 2);
  std::string expected = xmp;
  // The quotes make the match certain to be the attribute's value. One digit replaces another, so
  // the length stays the same and the rest of the packet must be identical.
  expected.replace(expected.find("'6'"), 3, "'1'");
  EXPECT_EQ(app1_starting(output, kXmpHeader), expected);
}

// A block whose directories cannot be followed might still hold a position, so it is left out
// whole, while the photo is written.
TEST(NoGps, ADamagedBlockIsLeftOutWithAWarningAndStatusTwo) {
  std::string damaged = build_exif(camera_contents(true, 1, 48, 32, "")).data;
  // The offset of IFD0 stands at 10: 6 bytes of header, 2 of byte order mark and 2 of the TIFF
  // number. 0xFFFF is 65535, more than a marker can hold, as its 16-bit length counts its own two
  // bytes too.
  BlockWriter(true).put32(&damaged, 10, 0xFFFF);  // IFD0 beyond the marker
  TempDir dir;
  dir.write("a.jpg", jpeg_with_app1(photo(48, 32), {damaged}));
  RunResult r = run_in(dir, kOrvex, {"-copy", "all", "-nogps", "a.jpg"}, kWithoutProgress);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(kOrvex + ": damaged EXIF block (an IFD lies outside the marker): left "
                                "out, so that no GPS position remains\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(exif_of(dir.read("a_opt.jpg")), "");
}

}  // namespace
