/*
 * Checks a BMP reader both in process and, when PROGRAM_PRESSEL is defined, by running a built
 * program on real files. Tests describe an image in a BmpFile, turn it into bytes with make_bmp,
 * and patch or cut those bytes where the description cannot express the damage. The in-process
 * tests pass the bytes to run_source with open_bmp_source and inspect the error code, pixels,
 * trace, density or progress it reports. The program tests write files into a temporary directory,
 * run the program there and compare JPEG bytes, exit status or messages, often against a PPM file
 * holding the same pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/compressor/bmp_test_support.h"
#include "tests/support/run_program.h"

namespace {

using namespace bmp_files;

struct LayoutCase {
  const char* name;
  BmpFile file;
  const char* trace;
};

TEST(BmpReader, EveryLayoutDeliversTheImageTopRowFirst) {
  // entries and colors_used are separate arguments so that a case can store one number of colours
  // and declare another, as the row with 256 stored entries and a declared count of -4 does.
  auto with = [](int header, int bits, int width, int height, int entries, int colors_used) {
    BmpFile f;
    f.header_size = header;
    f.bits = bits;
    f.width = width;
    f.height = height;
    f.palette_entries = entries;
    f.colors_used = colors_used;
    return f;
  };
  // Rows in a BMP file are padded to a multiple of four bytes, so the widths matter: 5 pixels of
  // 24 bits take 15 bytes and 1 pad byte, 7 take 21 and 3. A height of -3 marks a top-down file,
  // and the trace must still show it as 3. Counts of 0 and -4 both go with a full map of 256
  // colours.
  const LayoutCase cases[] = {
      {"windows 24", with(40, 24, 5, 3, 256, 0), "5x3 24-bit BMP image\n"},
      {"windows 8", with(40, 8, 5, 3, 256, 0), "5x3 8-bit colormapped BMP image\n"},
      {"windows 8 with 16 colours", with(40, 8, 6, 2, 16, 16), "6x2 8-bit colormapped BMP image\n"},
      {"windows 8, negative count", with(40, 8, 3, 2, 256, -4), "3x2 8-bit colormapped BMP image\n"},
      {"os2 2.x 24", with(64, 24, 7, 4, 256, 0), "7x4 24-bit BMP image\n"},
      {"os2 2.x 8", with(64, 8, 7, 4, 256, 0), "7x4 8-bit colormapped BMP image\n"},
      {"os2 1.x 24", with(12, 24, 5, 3, 256, 0), "5x3 24-bit OS2 BMP image\n"},
      {"os2 1.x 8", with(12, 8, 5, 3, 256, 0), "5x3 8-bit colormapped OS2 BMP image\n"},
      {"width 1, 24-bit: one pad byte", with(40, 24, 1, 3, 256, 0), "1x3 24-bit BMP image\n"},
      {"width 2, 8-bit: two pad bytes", with(12, 8, 2, 2, 256, 0),
       "2x2 8-bit colormapped OS2 BMP image\n"},
      {"top-down 24", with(40, 24, 5, -3, 256, 0), "5x3 24-bit BMP image\n"},
      {"top-down 8", with(40, 8, 6, -4, 16, 16), "6x4 8-bit colormapped BMP image\n"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    expect_read_as_made(c.file, c.trace);
  }
}

TEST(BmpReader, NothingIsTracedAtLevelZero) {
  SourceRun run = run_source(open_bmp_source, make_bmp(BmpFile{}));
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.trace, "");
}

TEST(BmpReader, TopDownAndBottomUpFilesGiveTheSameJpeg) {
  BmpFile bottom_up;
  bottom_up.width = 9;
  bottom_up.height = 10;
  BmpFile top_down = bottom_up;
  top_down.height = -10;
  SourceRun a = run_source(open_bmp_source, make_bmp(bottom_up));
  SourceRun b = run_source(open_bmp_source, make_bmp(top_down));
  // Both runs must have succeeded before the bytes are compared, because two failed runs could
  // also hold equal JPEG data.
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(a.jpeg, b.jpeg);
}

TEST(BmpReader, DensityComesFromBothPixelsPerMetreFields) {
  struct Case {
    std::int32_t x, y;
    int unit, x_density, y_density;
  };
  // Pixels per metre are divided by 100 to give pixels per centimetre (unit 2), dropping the
  // fraction: 1999 gives 19, not 20. If either field is zero or negative, neither is used.
  // 0x7FFFFFFF divided by 100 is 21474836, which is held to 65535.
  const Case cases[] = {
      {2835, 2835, 2, 28, 28},
      {3937, 1999, 2, 39, 19},
      {0, 2835, 0, 1, 1},   // the library's default stays
      {2835, -5, 0, 1, 1},
      {0x7FFFFFFF, 2835, 2, 65535, 28},  // too large for the 16-bit field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    BmpFile f;
    f.x_ppm = c.x;
    f.y_ppm = c.y;
    SourceRun run = run_source(open_bmp_source, make_bmp(f));
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.density_unit, c.unit);
    EXPECT_EQ(run.x_density, c.x_density);
    EXPECT_EQ(run.y_density, c.y_density);
  }
}

TEST(BmpReader, FillerBeforeThePixelsIsSkipped) {
  BmpFile f;
  f.bits = 8;
  f.palette_entries = 16;
  f.colors_used = 16;
  // The gap lies between the colour map and the first row, so the reader has to follow the pixel
  // offset in the file header instead of reading on directly after the map.
  f.extra_filler = 5000;
  SourceRun run = run_source(open_bmp_source, make_bmp(f));
  ASSERT_TRUE(run.ok) << run.message;
  EXPECT_EQ(run.pixels, expected_pixels(f));
}

struct RefusalCase {
  const char* name;
  BmpFile file;
  int code;
};

// Starts from the default file and applies one change, so that a refusal can be traced to that
// change alone. The parameter is a plain function pointer, so the lambdas passed in cannot capture
// anything.
BmpFile refusal(void (*change)(BmpFile&)) {
  BmpFile f;
  change(f);
  return f;
}

TEST(BmpReader, RefusesWhatItCannotRead) {
  // The expected code also fixes which check answers. An index beyond the map is reported as a
  // colour map error although the map itself is well formed: 16 colours are stored but only 4 are
  // declared, so pixels using higher indexes have no colour. A pixel offset that is too small
  // shares its code with a bad header length.
  const RefusalCase cases[] = {
      {"header 13", refusal([](BmpFile& f) { f.header_size = 13; }), BmpHeaderLengthInvalid},
      {"header 65", refusal([](BmpFile& f) { f.header_size = 65; }), BmpHeaderLengthInvalid},
      {"header 100", refusal([](BmpFile& f) { f.header_size = 100; }), BmpHeaderLengthInvalid},
      {"header 128", refusal([](BmpFile& f) { f.header_size = 128; }), BmpHeaderLengthInvalid},
      {"2-bit", refusal([](BmpFile& f) { f.bits = 2; }), BmpDepthUnsupported},
      {"0-bit", refusal([](BmpFile& f) { f.bits = 0; }), BmpDepthUnsupported},
      {"64-bit", refusal([](BmpFile& f) { f.bits = 64; }), BmpDepthUnsupported},
      {"os2 16-bit", refusal([](BmpFile& f) { f.header_size = 12; f.bits = 16; }),
       BmpDepthUnsupported},
      {"2 planes", refusal([](BmpFile& f) { f.planes = 2; }), BmpPlanesInvalid},
      {"os2 0 planes", refusal([](BmpFile& f) { f.header_size = 12; f.planes = 0; }),
       BmpPlanesInvalid},
      {"run-length 8 of 24-bit pixels", refusal([](BmpFile& f) { f.compression = 1; }),
       BmpCompressed},
      {"bit fields", refusal([](BmpFile& f) { f.compression = 3; }), BmpCompressed},
      {"257 colours", refusal([](BmpFile& f) { f.bits = 8; f.colors_used = 257; }),
       BmpColormapUnsupported},
      {"offset inside the colour map",
       refusal([](BmpFile& f) { f.bits = 8; f.palette_entries = 16; f.colors_used = 16;
                                // One byte less than the true offset makes the pixels start inside
                                // the last entry of the colour map.
                                f.offset_shift = -1; }),
       BmpHeaderLengthInvalid},
      {"offset inside the header", refusal([](BmpFile& f) { f.offset_shift = -20; }),
       BmpHeaderLengthInvalid},
      {"index beyond the map",
       refusal([](BmpFile& f) { f.bits = 8; f.palette_entries = 16; f.colors_used = 4; }),
       BmpColormapUnsupported},
      {"width 0", refusal([](BmpFile& f) { f.width = 0; }), BmpHeaderLengthInvalid},
      {"negative width", refusal([](BmpFile& f) { f.width = -5; }), BmpHeaderLengthInvalid},
      {"height 0", refusal([](BmpFile& f) { f.height = 0; }), BmpHeaderLengthInvalid},
      {"os2 width 0", refusal([](BmpFile& f) { f.header_size = 12; f.width = 0; }),
       BmpHeaderLengthInvalid},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    SourceRun run = run_source(open_bmp_source, make_bmp(c.file));
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error_code, c.code) << run.message;
  }
}

TEST(BmpReader, RowSizesBeyondWhatTheLibraryHoldsAreRefused) {
  BmpFile f24, f8;
  f8.bits = 8;
  // These widths strain the row size at different steps. With 3 bytes per pixel, 0x55555556 gives
  // 0x100000002, which would wrap to 2 in 32 bits. 0x55555555 gives 0xFFFFFFFF, which fits but
  // wraps to 0 when rounded up to a multiple of four. 0x40000000 gives 0xC0000000, which fits only
  // in an unsigned 32-bit value.
  const std::uint32_t widths[] = {0x7FFFFFFF, 0x55555556, 0x55555555, 0x40000000};
  for (const BmpFile& f : {f24, f8}) {
    for (std::uint32_t width : widths) {
      SCOPED_TRACE(width);
      // Byte 18 holds the width: 14 bytes of file header, then the 4-byte size of the info header.
      SourceRun run = run_source(open_bmp_source, with_field(make_bmp(f), 18, width));
      EXPECT_FALSE(run.ok);
      EXPECT_EQ(run.error_code, JERR_WIDTH_OVERFLOW) << run.message;
    }
  }
}

TEST(BmpReader, DimensionsTheLibraryRefusesEndCleanly) {
  BmpFile f;
  // A row of 70000 pixels is only 210000 bytes, so it passes the row size check and reaches the
  // library's own limit of 65500 per side.
  SourceRun wide = run_source(open_bmp_source, with_field(make_bmp(f), 18, 70000));
  EXPECT_EQ(wide.error_code, JERR_IMAGE_TOO_BIG) << wide.message;
  // Byte 22 holds the height, directly after the 4-byte width.
  SourceRun tall = run_source(open_bmp_source, with_field(make_bmp(f), 22, 0x7FFFFFFF));
  EXPECT_EQ(tall.error_code, JERR_IMAGE_TOO_BIG) << tall.message;
  // 0x80000000 is the most negative 32-bit height. Its positive value, 2147483648, does not fit in
  // a signed 32-bit integer, so this is the edge case for turning a top-down height into a row
  // count.
  SourceRun tallest_top_down = run_source(open_bmp_source, with_field(make_bmp(f), 22, 0x80000000));
  EXPECT_EQ(tallest_top_down.error_code, JERR_IMAGE_TOO_BIG) << tallest_top_down.message;
  // Within the library's limits the claimed size is only found short of data.
  SourceRun large =
      run_source(open_bmp_source, with_field(with_field(make_bmp(f), 18, 65000), 22, 65000));
  EXPECT_EQ(large.error_code, JERR_INPUT_EOF) << large.message;
}

TEST(BmpReader, SignatureAndOffsetAreChecked) {
  std::string bytes = make_bmp(BmpFile{});
  // A BMP file starts with the letters BM; this leaves the first one right and spoils the second.
  bytes[1] = 'A';
  EXPECT_EQ(run_source(open_bmp_source, bytes).error_code, BmpSignatureMissing);
  // The offset is a signed field: beyond 2 GB it points back into the headers.
  SourceRun far = run_source(open_bmp_source, with_field(make_bmp(BmpFile{}), 10, 0x80000036));
  // 0x36 is 54, the 14-byte file header plus the 40-byte info header, so only the top bit
  // separates this offset from the right one.
  EXPECT_EQ(far.error_code, BmpHeaderLengthInvalid) << far.message;
}

// Cutting a valid file anywhere, in any layout, ends with the library's end-of-file
// error: the headers, the colour map, the filler and every row are all needed.
TEST(BmpReader, EveryTruncationIsAPrematureEnd) {
  BmpFile mapped;
  mapped.bits = 8;
  mapped.palette_entries = 4;
  mapped.colors_used = 4;
  mapped.extra_filler = 3;
  // The 12-byte header has no field for a colour count, so this copy needs the full map of 256
  // entries. It keeps the 8-bit pixels and the 3 filler bytes.
  BmpFile os2 = mapped;
  os2.header_size = 12;
  os2.colors_used = 0;
  os2.palette_entries = 256;
  BmpFile top_down;
  top_down.height = -3;
  for (const BmpFile& f : {mapped, os2, top_down, BmpFile{}}) {
    std::string bytes = make_bmp(f);
    // Length 0 is included, so an empty input must give the same error. The longest cut drops just
    // the final byte, which is row padding: 5 pixels of 24 bits fill 15 of 16 bytes, so padding is
    // required too.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      SourceRun run = run_source(open_bmp_source, bytes.substr(0, length));
      ASSERT_EQ(run.error_code, JERR_INPUT_EOF) << "cut at " << length << ": " << run.message;
    }
  }
}

// Only a clean refusal or a whole image may come out of a damaged file; the
// sanitizer build checks that nothing is read outside a buffer on the way.
TEST(BmpReader, ByteFlipsEndCleanly) {
  BmpFile mapped;
  mapped.bits = 8;
  mapped.palette_entries = 4;
  mapped.colors_used = 4;
  mapped.width = 3;
  mapped.height = 2;
  BmpFile plain;
  plain.header_size = 12;
  plain.width = 2;
  plain.height = 2;
  // Between them the two files cover a colour map with a declared count and a 12-byte header,
  // whose width and height are 16-bit fields.
  for (const BmpFile& f : {mapped, plain}) expect_byte_flips_end_cleanly(f);
}

TEST(BmpReader, LoadingABottomUpFileIsAnExtraProgressPass) {
  SourceRunOptions options;
  options.progress = true;
  // The progress display goes to stderr, so it is captured here and compared below.
  testing::internal::CaptureStderr();
  SourceRun run = run_source(open_bmp_source, make_bmp(BmpFile{}), options);
  std::string drawn = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.extra_passes_total, 1);
  EXPECT_EQ(run.extra_passes_done, 1);
  // rfind with position 0 can match only at the start, which makes this a prefix test. The default
  // image has 3 rows, so loading shows 0, 33 and 66 percent. The total of 2 is the loading pass
  // plus one compression pass.
  EXPECT_EQ(drawn.rfind("\rPass 1/2:   0% \rPass 1/2:  33% \rPass 1/2:  66% ", 0), 0u) << drawn;

  BmpFile top_down;
  // Rows that already run from the top can be handed on as they are read, so no loading pass is
  // counted.
  top_down.height = -3;
  testing::internal::CaptureStderr();
  SourceRun direct = run_source(open_bmp_source, make_bmp(top_down), options);
  // Ends the capture and drops the text; only the pass counts matter for this file.
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(direct.ok);
  EXPECT_EQ(direct.extra_passes_total, 0);
  EXPECT_EQ(direct.extra_passes_done, 0);
}

TEST(BmpReader, LargeImagesGoThroughTemporaryFilesUnderAMemoryLimit) {
  BmpFile f;
  f.width = 700;
  f.height = 500;
  BmpFile run_length = f;
  run_length.bits = 8;
  run_length.compression = kRle8;
  SourceRunOptions options;
  // The limit is 262144 bytes. The 24-bit image needs 700 x 500 x 3 = 1050000 bytes, and the
  // run-length one is above the limit even at one byte per pixel, 350000, so neither fits in
  // memory whole.
  options.max_memory = 256 * 1024;
  for (const BmpFile& file : {f, run_length}) {
    SourceRun run = run_source(open_bmp_source, make_bmp(file), options);
    ASSERT_TRUE(run.ok) << run.message;
    EXPECT_EQ(run.pixels, expected_pixels(file));
  }
}

}  // namespace

#ifdef PROGRAM_PRESSEL

namespace {

// A raw PPM file of the same pixels.
std::string p6(unsigned width, unsigned height, const std::vector<unsigned char>& rgb) {
  // The header ends with exactly one newline and the pixels follow without row padding. Building
  // the string from iterators keeps zero bytes, which a C string would end at.
  return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
         std::string(rgb.begin(), rgb.end());
}

TEST(BmpEndToEnd, EveryLayoutGivesTheJpegOfAPpmFileOfTheSamePixels) {
  std::vector<BmpFile> files;
  for (int header : {12, 40, 64}) {
    for (int bits : {8, 24}) {
      for (int height : {13, -13}) {
        if (header == 12 && height < 0) continue;  // no sign in a 16-bit field
        BmpFile f;
        f.header_size = header;
        f.bits = bits;
        // 19 pixels need padding at both depths: 57 bytes become 60, and 19 become 20.
        f.width = 19;
        f.height = height;
        files.push_back(f);
      }
    }
  }
  TempDir dir;
  std::vector<std::string> args;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string name = "image" + std::to_string(i);
    dir.write(name + ".bmp", make_bmp(files[i]));
    // The _ppm suffix keeps the two outputs apart, since image0.bmp and image0.ppm would both
    // become image0.jpg. The PPM height is 13 for top-down files as well, because expected_pixels
    // is in top-row-first order.
    dir.write(name + "_ppm.ppm", p6(19, 13, expected_pixels(files[i])));
    args.push_back(name + ".bmp");
    args.push_back(name + "_ppm.ppm");
  }
  // All files go through one run of the program, so anything left over from one image would show
  // up as a difference in a later one.
  RunResult run = run_in(dir, PROGRAM_PRESSEL, args);
  ASSERT_EQ(run.status, 0) << run.err;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string name = "image" + std::to_string(i);
    SCOPED_TRACE(name);
    std::string jpeg = dir.read(name + ".jpg");
    // Without this check, two empty results would compare equal and pass.
    ASSERT_FALSE(jpeg.empty());
    EXPECT_EQ(jpeg, dir.read(name + "_ppm.jpg"));
  }
}

TEST(BmpEndToEnd, DensityComesFromThePixelsPerMetreFields) {
  BmpFile f;
  f.x_ppm = 2835;
  f.y_ppm = 3937;
  TempDir dir;
  dir.write("dense.bmp", make_bmp(f));
  dir.write("plain.ppm", p6(5, 3, expected_pixels(f)));
  RunResult run = run_in(dir, PROGRAM_PRESSEL, {"dense.bmp", "plain.ppm"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string dense = dir.read("dense.jpg");
  std::string plain = dir.read("plain.jpg");
  // The JFIF density fields end at byte 18: the unit is at 13, the horizontal value at 14 and 15,
  // the vertical one at 16 and 17, high byte first.
  ASSERT_GT(dense.size(), 18u);
  // The explicit length keeps the zero byte that ends the identifier; the constructor without it
  // would stop there.
  ASSERT_EQ(dense.substr(6, 5), std::string("JFIF\0", 5));
  EXPECT_EQ(dense.substr(13, 5), std::string("\x02\x00\x1C\x00\x27", 5));  // 28 by 39 per cm
  // Nothing else differs from the file made from the same pixels.
  EXPECT_EQ(plain.substr(13, 5), std::string("\x00\x00\x01\x00\x01", 5));
  // replace changes dense in place, so this has to come after the checks on its own density bytes.
  EXPECT_EQ(dense.replace(13, 5, plain.substr(13, 5)), plain);
}

TEST(BmpEndToEnd, DebugSwitchPrintsTheSizeLine) {
  BmpFile f;
  f.header_size = 12;
  f.bits = 8;
  TempDir dir;
  dir.write("os2.bmp", make_bmp(f));
  RunResult run = run_in(dir, PROGRAM_PRESSEL, {"-debug", "os2.bmp"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("5x3 8-bit colormapped OS2 BMP image\n"), std::string::npos) << run.err;
  // The same file without the switch must not print the line, which shows that the switch controls
  // it.
  run = run_in(dir, PROGRAM_PRESSEL, {"os2.bmp"});
  EXPECT_EQ(run.err.find("BMP image"), std::string::npos) << run.err;
}

TEST(BmpEndToEnd, HostileFilesEndWithTheirMessageAndStatus1) {
  BmpFile valid;
  valid.bits = 8;
  valid.palette_entries = 16;
  valid.colors_used = 16;
  std::string bytes = make_bmp(valid);
  BmpFile beyond_map = valid;
  // The file still stores 16 colours and its pixels use them, but only 3 are declared.
  beyond_map.colors_used = 3;
  BmpFile too_many = valid;
  too_many.colors_used = 300;
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // The cuts follow the layout of this file: the file header ends at byte 14, the info header at
  // 54 and the map of 16 four-byte entries at 118. A cut at 70 therefore leaves 4 whole entries.
  // 0xFFFFFFFB is -5 as a signed width.
  const Case cases[] = {
      {"cut in the file header", bytes.substr(0, 9), "Premature end of input file\n"},
      {"cut in the info header", bytes.substr(0, 30), "Premature end of input file\n"},
      {"cut in the colour map", bytes.substr(0, 70), "Premature end of input file\n"},
      {"cut in the pixels", bytes.substr(0, bytes.size() - 1), "Premature end of input file\n"},
      {"row size beyond 32 bits", with_field(bytes, 18, 0x7FFFFFFF),
       "Image too wide for this implementation\n"},
      {"300 colours", make_bmp(too_many), "Unsupported BMP colormap format\n"},
      {"index beyond the map", make_bmp(beyond_map), "Unsupported BMP colormap format\n"},
      {"negative width", with_field(bytes, 18, 0xFFFFFFFB), "Invalid BMP file: bad header length\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("bad.bmp", c.bytes);
    RunResult run = run_in(dir, PROGRAM_PRESSEL, {"bad.bmp"});
    EXPECT_EQ(run.status, 1) << run.err;
    // Searching for the message allows other text around it on stderr.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(BmpEndToEnd, LargeBottomUpFileUnderAMemoryLimit) {
  BmpFile f;
  f.width = 1500;
  f.height = 1000;
  TempDir dir;
  dir.write("large.bmp", make_bmp(f));
  dir.write("large_ppm.ppm", p6(1500, 1000, expected_pixels(f)));
  RunResult run =
      run_in(dir, PROGRAM_PRESSEL, {"-maxmemory", "1000", "large.bmp", "large_ppm.ppm"});
  // The pixels take 1500 x 1000 x 3 = 4500000 bytes. The PPM file is compressed under the same
  // limit and already has its top row first, so equal output shows that the BMP rows were turned
  // round correctly.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.read("large.jpg"), dir.read("large_ppm.jpg"));
}

}  // namespace

#endif
