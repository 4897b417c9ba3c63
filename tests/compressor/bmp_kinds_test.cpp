// The BMP kinds beyond uncompressed 8- and 24-bit pixels in 12-, 40- and 64-byte
// headers: other header lengths, 1-, 4-, 16- and 32-bit pixels, bit fields,
// run-length data and embedded colour profiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/compressor/bmp_test_support.h"
#include "tests/support/run_program.h"

namespace {

using namespace bmp_files;

// A file of the description, each change applied.
template <typename Change>
BmpFile bmp(Change change) {
  // The defaults are 5 x 3 pixels of 24 bits after a 40-byte header, so a change states just what
  // differs from that.
  BmpFile f;
  change(f);
  return f;
}

// The headers and colour map of the description with other pixel data.
std::string with_pixel_data(const BmpFile& f, const std::string& data) {
  // The 32-bit field at byte 10, after "BM" and two 32-bit fields, is the pixel data offset.
  // Cutting there keeps the header and colour map and drops the pixels with whatever follows them.
  // For runs(8) the cut falls at 14 + 40 + 256 * 4 = 1078, and the width and height in the header
  // still claim the image of the description.
  std::string bytes = make_bmp(f);
  return bytes.substr(0, field32(bytes, 10)) + data;
}

struct KindCase {
  const char* name;
  BmpFile file;
  // The size in the trace is width x height without a sign, so a height of -4 is expected as 4.
  const char* trace;
};

const KindCase kKinds[] = {
    {"OS/2 2.x, 16-byte header", bmp([](BmpFile& f) { f.header_size = 16; }),
     "5x3 24-bit BMP image\n"},
    {"OS/2 2.x, 20-byte header", bmp([](BmpFile& f) { f.header_size = 20; }),
     "5x3 24-bit BMP image\n"},
    {"52-byte header", bmp([](BmpFile& f) { f.header_size = 52; }), "5x3 24-bit BMP image\n"},
    {"56-byte header", bmp([](BmpFile& f) { f.header_size = 56; }), "5x3 24-bit BMP image\n"},
    {"V4, calibrated", bmp([](BmpFile& f) {
       f.header_size = 108;
       // The end points and gammas that go with this tag are written as zeros by info_header, so
       // the pixels are expected unconverted.
       f.colour_space = kCalibratedRgb;
     }),
     "5x3 24-bit BMP image\n"},
    {"V5, sRGB", bmp([](BmpFile& f) { f.header_size = 124; }), "5x3 24-bit BMP image\n"},
    {"V5, masks ignored without bit fields", bmp([](BmpFile& f) {
       f.header_size = 124;
       f.bits = 32;
       // An empty mask and two that overlap would be refused if they were used. With compression
       // kRgb they are just header bytes, and the expected pixels come from the default byte
       // masks.
       f.masks = {~0u, ~0u, 0, 7};
     }),
     "5x3 32-bit BMP image\n"},
    {"1-bit", bmp([](BmpFile& f) {
       f.bits = 1;
       // 13 bits fill two bytes with 3 bits over, and the row is then padded to four bytes with a
       // value that shows if it is read as pixels.
       f.width = 13;
     }),
     "13x3 1-bit colormapped BMP image\n"},
    {"1-bit, one colour", bmp([](BmpFile& f) {
       f.bits = 1;
       // With one entry every index is taken modulo 1 and so is 0. colors_used has to say 1 as
       // well, because it is the field the file carries, while palette_entries decides how many
       // entries are written.
       f.palette_entries = 1;
       f.colors_used = 1;
     }),
     "5x3 1-bit colormapped BMP image\n"},
    {"1-bit, 33 rows of 40", bmp([](BmpFile& f) {
       f.bits = 1;
       f.width = 40;
       f.height = 33;
     }),
     "40x33 1-bit colormapped BMP image\n"},
    {"4-bit", bmp([](BmpFile& f) {
       f.bits = 4;
       // An odd width leaves half of the last byte unused: 7 * 4 = 28 bits, in four bytes, with no
       // row padding.
       f.width = 7;
     }),
     "7x3 4-bit colormapped BMP image\n"},
    {"4-bit, 6 colours", bmp([](BmpFile& f) {
       f.bits = 4;
       f.width = 9;
       f.palette_entries = 6;
       f.colors_used = 6;
     }),
     "9x3 4-bit colormapped BMP image\n"},
    {"4-bit, top-down", bmp([](BmpFile& f) {
       f.bits = 4;
       f.width = 3;
       f.height = -4;
     }),
     "3x4 4-bit colormapped BMP image\n"},
    {"OS/2 1.x 1-bit", bmp([](BmpFile& f) {
       // This header makes make_bmp write colour map entries of three bytes instead of four and
       // the sizes as 16-bit fields. The pixels start at 14 + 12 + 2 * 3 = 32.
       f.header_size = 12;
       f.bits = 1;
       f.width = 9;
     }),
     "9x3 1-bit colormapped OS2 BMP image\n"},
    {"OS/2 1.x 4-bit", bmp([](BmpFile& f) {
       f.header_size = 12;
       f.bits = 4;
     }),
     "5x3 4-bit colormapped OS2 BMP image\n"},
    {"16-bit, 5-5-5 by default", bmp([](BmpFile& f) { f.bits = 16; }), "5x3 16-bit BMP image\n"},
    {"16-bit, top-down", bmp([](BmpFile& f) {
       f.bits = 16;
       f.height = -3;
     }),
     "5x3 16-bit BMP image\n"},
    {"16-bit 5-6-5, masks after the header", bmp([](BmpFile& f) {
       f.bits = 16;
       f.compression = kBitFields;
       // info_header cuts the masks off at 40 bytes, and make_bmp writes the first three again
       // behind the header, so the pixels start at 14 + 40 + 12 = 66. Fields are scaled to the
       // nearest of 0..255: green 32 of 63 gives (32 * 255 + 31) / 63 = 130.
       f.masks = {0xF800, 0x07E0, 0x001F};
     }),
     "5x3 16-bit BMP image\n"},
    {"16-bit 4-4-4-4 in a V5 header", bmp([](BmpFile& f) {
       f.header_size = 124;
       f.bits = 16;
       f.compression = kBitFields;
       // Here the masks lie within the header. The fourth covers alpha bits that hold changing
       // values and must not alter the colours; a 4-bit colour of 7 becomes 119.
       f.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
     }),
     "5x3 16-bit BMP image\n"},
    {"16-bit, channels of 1, 7 and 8 bits", bmp([](BmpFile& f) {
       f.bits = 16;
       f.compression = kBitFields;
       // The 1-bit channel gives 0 or 255 and nothing between, while the 8-bit one passes through
       // unchanged.
       f.masks = {0x8000, 0x7F00, 0x00FF};
     }),
     "5x3 16-bit BMP image\n"},
    {"32-bit, fourth byte ignored", bmp([](BmpFile& f) { f.bits = 32; }), "5x3 32-bit BMP image\n"},
    {"32-bit byte masks and alpha in a V5 header", bmp([](BmpFile& f) {
       f.header_size = 124;
       f.bits = 32;
       f.compression = kBitFields;
       f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
     }),
     "5x3 32-bit BMP image\n"},
    {"32-bit byte masks, red lowest", bmp([](BmpFile& f) {
       f.bits = 32;
       f.compression = kBitFields;
       // Words are stored lowest byte first, so red is the first byte of a pixel here, the reverse
       // of the default order.
       f.masks = {0xFF, 0xFF00, 0xFF0000};
     }),
     "5x3 32-bit BMP image\n"},
    {"32-bit 10-10-10", bmp([](BmpFile& f) {
       f.bits = 32;
       f.compression = kBitFields;
       // The top two bits belong to no mask and hold changing values that must be ignored. A field
       // of 512 out of 1023 gives (512 * 255 + 511) / 1023 = 128.
       f.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
     }),
     "5x3 32-bit BMP image\n"},
    {"32-bit, a channel of 20 bits", bmp([](BmpFile& f) {
       f.bits = 32;
       f.compression = kBitFields;
       // Red has 20 bits from bit 12 up, so it has to be scaled down from 1048575, while green has
       // four bits and is scaled up from 15.
       f.masks = {0xFFFFF000, 0xF00, 0xFF};
     }),
     "5x3 32-bit BMP image\n"},
    {"32-bit bit fields, top-down, 56-byte header", bmp([](BmpFile& f) {
       f.header_size = 56;
       f.bits = 32;
       f.height = -4;
       f.compression = kBitFields;
       // A 56-byte header has room for exactly four masks after its first 40 bytes. Alpha is the
       // lowest byte here, so the colours start at the second byte of a pixel.
       f.masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};
     }),
     "5x4 32-bit BMP image\n"},
    {"RLE8", bmp([](BmpFile& f) {
       f.bits = 8;
       f.compression = kRle8;
       f.width = 23;
       // The top row is coded as a run of six (06 01), a run of five (05 02) and an absolute-mode
       // code for the 12 changing pixels from x = 11 on.
       f.height = 5;
     }),
     "23x5 8-bit colormapped run-length BMP image\n"},
    {"RLE8 with deltas", bmp([](BmpFile& f) {
       f.bits = 8;
       f.compression = kRle8;
       f.width = 23;
       f.height = 5;
       // The second stored row is the single delta 00 02 00 01. The others step over x = 2 to 11
       // with 00 02 0A 00, and the pixels stepped over must come out as index 0, not as whatever a
       // buffer held.
       f.runs = Runs::Deltas;
     }),
     "23x5 8-bit colormapped run-length BMP image\n"},
    {"RLE8 ended early", bmp([](BmpFile& f) {
       f.bits = 8;
       f.compression = kRle8;
       f.width = 23;
       f.height = 5;
       // The image end code follows the third stored row. As rows are stored bottom-up, the two
       // left out are the top ones of the image, and they are expected as index 0.
       f.runs = Runs::EarlyEnd;
     }),
     "23x5 8-bit colormapped run-length BMP image\n"},
    {"RLE8, 16 colours, in a V5 header", bmp([](BmpFile& f) {
       f.header_size = 124;
       f.bits = 8;
       f.compression = kRle8;
       f.width = 30;
       f.palette_entries = 16;
       f.colors_used = 16;
     }),
     "30x3 8-bit colormapped run-length BMP image\n"},
    {"RLE8, top-down, in an OS/2 2.x header", bmp([](BmpFile& f) {
       f.header_size = 64;
       f.bits = 8;
       f.compression = kRle8;
       f.width = 12;
       f.height = -4;
     }),
     "12x4 8-bit colormapped run-length BMP image\n"},
    {"RLE8, rows wider than a run", bmp([](BmpFile& f) {
       f.bits = 8;
       f.compression = kRle8;
       // A code holds 255 pixels at most. The right half of a row has 350 changing pixels, so it
       // takes two absolute-mode codes, of 255 and 95 pixels, both with a padding byte.
       f.width = 700;
     }),
     "700x3 8-bit colormapped run-length BMP image\n"},
    {"RLE4", bmp([](BmpFile& f) {
       f.bits = 4;
       f.compression = kRle4;
       f.width = 23;
       // A 4-bit run alternates between two indexes: the top row starts with 06 12, which stands
       // for 1 2 1 2 1 2.
       f.height = 5;
     }),
     "23x5 4-bit colormapped run-length BMP image\n"},
    {"RLE4, literals padded to 16 bits", bmp([](BmpFile& f) {
       f.bits = 4;
       f.compression = kRle4;
       // Six literal pixels make three bytes, which need a fourth to reach an even count. The top
       // row ends with 00 06 03 69 CF 00 for the indexes 0, 3, 6, 9, 12 and 15.
       f.width = 11;
     }),
     "11x3 4-bit colormapped run-length BMP image\n"},
    {"RLE4 with deltas", bmp([](BmpFile& f) {
       f.bits = 4;
       f.compression = kRle4;
       f.width = 24;
       f.height = 4;
       // The two pixels before the zero band are too few for an absolute-mode code or a 4-bit run,
       // so they become two runs of one pixel, ahead of the delta.
       f.runs = Runs::Deltas;
     }),
     "24x4 4-bit colormapped run-length BMP image\n"},
    {"RLE4 ended early", bmp([](BmpFile& f) {
       f.bits = 4;
       f.compression = kRle4;
       f.width = 21;
       f.height = 6;
       f.runs = Runs::EarlyEnd;
     }),
     "21x6 4-bit colormapped run-length BMP image\n"},
};

TEST(BmpKinds, EveryKindDeliversItsPixelsTopRowFirst) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    expect_read_as_made(c.file, c.trace);
  }
}

TEST(BmpKinds, RunLengthFilesAreLoadedAsAnExtraPassEvenTopDown) {
  SourceRunOptions options;
  options.progress = true;
  // The same count is expected for both row orders, so storing rows top-down must not let the
  // reader skip the extra pass.
  for (int height : {4, -4}) {
    SCOPED_TRACE(height);
    BmpFile f = bmp([&](BmpFile& f) {
      f.bits = 4;
      f.compression = kRle4;
      f.height = height;
    });
    testing::internal::CaptureStderr();
    SourceRun run = run_source(open_bmp_source, make_bmp(f), options);
    // The text is dropped. The capture has to end before the ASSERT below can leave the test, as
    // Google Test allows just one capture of standard error at a time.
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(run.ok) << run.message;
    EXPECT_EQ(run.extra_passes_total, 1);
    EXPECT_EQ(run.extra_passes_done, 1);
  }
}

// The expected profile is kept apart from file.profile, because several files hold profile bytes
// that the reader must not hand on.
struct ProfileCase {
  const char* name;
  BmpFile file;
  std::string profile;  // what the reader must hand on; empty: none
};

// The tag is written for headers of 108 bytes or more, but make_bmp adds the profile and its
// offset and size just for 124-byte headers and a size above 0. In the other cases the file has
// the tag alone.
BmpFile with_profile(std::uint32_t colour_space, std::size_t size, int header_size = 124) {
  BmpFile f;
  f.header_size = header_size;
  f.colour_space = colour_space;
  f.profile = profile_bytes(size);
  return f;
}

TEST(BmpKinds, AnEmbeddedProfileIsHandedOnAndNoOtherColourSpaceIs) {
  BmpFile before = with_profile(kProfileEmbedded, 600);
  before.profile_before_pixels = true;
  // The profile starts right behind the header, at byte 138 of the file, and is recorded as 124,
  // counted from the start of the info header. With 600 profile bytes and 7 of filler the pixels
  // start at 745, so the reader must go by the stored offsets.
  before.extra_filler = 7;
  BmpFile mapped_runs = with_profile(kProfileEmbedded, 333);
  mapped_runs.bits = 8;
  mapped_runs.compression = kRle8;
  // The profile follows run-length data, whose length can't be worked out from the image size.
  mapped_runs.width = 20;
  BmpFile top_down_fields = with_profile(kProfileEmbedded, 3000);
  top_down_fields.bits = 16;
  top_down_fields.height = -4;
  // One JPEG marker holds 65519 bytes of a profile, so the 140000 bytes need three and test that
  // the parts are joined in order.
  const ProfileCase cases[] = {
      {"after the pixels", with_profile(kProfileEmbedded, 500), profile_bytes(500)},
      {"before the pixels", before, profile_bytes(600)},
      {"longer than one marker holds", with_profile(kProfileEmbedded, 140000),
       profile_bytes(140000)},
      {"of run-length pixels", mapped_runs, profile_bytes(333)},
      {"of top-down 16-bit pixels", top_down_fields, profile_bytes(3000)},
      {"sRGB", with_profile(kSrgb, 500), ""},
      {"Windows colour space", with_profile(kWindowsColourSpace, 500), ""},
      {"calibrated", with_profile(kCalibratedRgb, 500), ""},
      {"linked: the profile is a file name", with_profile(kProfileLinked, 40), ""},
      {"embedded in a V4 header, which has no profile fields",
       with_profile(kProfileEmbedded, 500, 108), ""},
      {"embedded with no bytes", with_profile(kProfileEmbedded, 0), ""},
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.name);
    SourceRun run = run_source(open_bmp_source, make_bmp(c.file));
    ASSERT_TRUE(run.ok) << run.message;
    EXPECT_EQ(run.has_icc_profile, !c.profile.empty());
    EXPECT_EQ(run.icc_profile, c.profile);
    // The pixels are compared too, since fetching a profile from before or after them must not
    // shift what is read as pixels.
    EXPECT_EQ(run.pixels, expected_pixels(c.file));
  }
}

TEST(BmpKinds, TheOtherReadersHandOnNoProfile) {
  // An 18-byte Targa header for one 24-bit pixel, then its three bytes. The lengths are given
  // because a string built from a plain literal would end at the first zero byte.
  std::string targa = std::string("\0\0\x02", 3) + std::string(9, '\0') +
                      std::string("\x01\0\x01\0\x18\x20", 6) + "\x10\x20\x30";
  SourceRun from_targa = run_source(open_targa_source, targa);
  SourceRun from_ppm = run_source(open_ppm_source, "P6 1 1 255 abc");
  for (const SourceRun& run : {from_targa, from_ppm}) {
    ASSERT_TRUE(run.ok) << run.message;
    EXPECT_FALSE(run.has_icc_profile);
    EXPECT_EQ(run.icc_profile, "");
  }
}

// The cases hold finished bytes rather than a description, as many are edited after make_bmp in
// ways a BmpFile can't express.
struct RefusalCase {
  const char* name;
  std::string bytes;
  int code;
};

// The header stays at 40 bytes, so the first three masks are written behind it and the fourth is
// left out of the file.
BmpFile fields16(std::array<std::uint32_t, 4> masks) {
  BmpFile f;
  f.bits = 16;
  f.compression = kBitFields;
  f.masks = masks;
  return f;
}

// The defaults give four pixels to a row and two rows, small enough for a few hand-written codes
// to run over an edge. Those cases replace the generated pixel data through with_pixel_data.
BmpFile runs(int bits, int width = 4, int height = 2) {
  BmpFile f;
  f.bits = bits;
  f.compression = bits == 8 ? kRle8 : kRle4;
  f.width = width;
  f.height = height;
  return f;
}

TEST(BmpKinds, RefusesWhatItCannotRead) {
  std::string profiled = make_bmp(with_profile(kProfileEmbedded, 100));
  BmpFile mapped_profile = with_profile(kProfileEmbedded, 100);
  mapped_profile.bits = 8;
  // Places in the file: the 14-byte file header, then the offset and size fields at 112 and 116 of
  // the V5 header, the same eight bytes that make_bmp fills in.
  const std::size_t profile_offset = 14 + 112, profile_size = 14 + 116;
  // The run cases count against a 4 x 2 image. 05 01 asks for five pixels in a row of four; 04 01
  // 01 01 fills the row and goes on without a line end; 02 01 00 02 03 00 writes two pixels and
  // moves three to the right. The profile cases move one field of a valid file: 100 and 124 + 40
  // point into the header and the colour map, and 255 * 65519 is the most that 255 markers can
  // hold.
  const RefusalCase cases[] = {
      {"empty red mask", make_bmp(fields16({0, 0x07E0, 0x001F})), BmpMasksInvalid},
      {"overlapping masks", make_bmp(fields16({0xF800, 0x0FE0, 0x001F})), BmpMasksInvalid},
      {"a mask with a gap", make_bmp(fields16({0xF400, 0x03E0, 0x001F})), BmpMasksInvalid},
      {"a mask beyond a 16-bit pixel", make_bmp(fields16({0x1F0000, 0x07E0, 0x001F})),
       BmpMasksInvalid},
      {"32-bit, empty blue mask", make_bmp(bmp([](BmpFile& f) {
         f.bits = 32;
         f.compression = kBitFields;
         // The two masks not listed are zero, which leaves blue without bits.
         f.masks = {0xFF0000, 0xFF00};
       })),
       BmpMasksInvalid},
      {"32-bit, all masks the same", make_bmp(bmp([](BmpFile& f) {
         f.bits = 32;
         f.compression = kBitFields;
         f.masks = {~0u, ~0u, ~0u};
       })),
       BmpMasksInvalid},
      {"bit fields of 8-bit pixels", make_bmp(bmp([](BmpFile& f) {
         f.bits = 8;
         f.compression = kBitFields;
       })),
       BmpCompressed},
      {"bit fields in an OS/2 2.x header", make_bmp(bmp([](BmpFile& f) {
         f.header_size = 64;
         f.bits = 16;
         f.compression = kBitFields;
       })),
       BmpCompressed},
      {"RLE4 of 8-bit pixels", make_bmp(bmp([](BmpFile& f) {
         f.bits = 8;
         f.compression = kRle4;
       })),
       BmpCompressed},
      {"RLE8 of 4-bit pixels", make_bmp(bmp([](BmpFile& f) {
         f.bits = 4;
         f.compression = kRle8;
       })),
       BmpCompressed},
      {"JPEG pixels", make_bmp(bmp([](BmpFile& f) { f.compression = 4; })), BmpCompressed},
      {"PNG pixels", make_bmp(bmp([](BmpFile& f) { f.compression = 5; })), BmpCompressed},
      {"alpha bit fields", make_bmp(bmp([](BmpFile& f) {
         f.bits = 32;
         f.compression = 6;
       })),
       BmpCompressed},
      {"OS/2 1.x 32-bit", make_bmp(bmp([](BmpFile& f) {
         f.header_size = 12;
         f.bits = 32;
       })),
       BmpDepthUnsupported},
      {"4-bit, 257 colours", make_bmp(bmp([](BmpFile& f) {
         f.bits = 4;
         // The file holds 16 entries and 12 bytes of pixels, far fewer than 257 entries need. The
         // expected code is therefore about the count itself, not about the end of the file.
         f.colors_used = 257;
       })),
       BmpColormapUnsupported},
      {"1-bit, index beyond the map", make_bmp(bmp([](BmpFile& f) {
         f.bits = 1;
         f.palette_entries = 2;
         // Two entries are written and both indexes occur in the pixels, but the field declares
         // one, so index 1 lies beyond the map.
         f.colors_used = 1;
       })),
       BmpColormapUnsupported},
      {"RLE4, index beyond the map", make_bmp(bmp([](BmpFile& f) {
         f.bits = 4;
         f.compression = kRle4;
         f.width = 20;
         f.palette_entries = 16;
         // The indexes run up to 15 while the field declares three colours. The check has to hold
         // for indexes that come out of run-length codes too.
         f.colors_used = 3;
       })),
       BmpColormapUnsupported},
      {"RLE8, a run past the row", with_pixel_data(runs(8), std::string("\x05\x01", 2)),
       BmpRunInvalid},
      {"RLE8, a run after a full row", with_pixel_data(runs(8), std::string("\x04\x01\x01\x01", 4)),
       BmpRunInvalid},
      {"RLE8, a literal past the row",
       with_pixel_data(runs(8), std::string("\x00\x05\x01\x02\x03\x04\x05\x00", 8)), BmpRunInvalid},
      {"RLE8, a delta past the row",
       with_pixel_data(runs(8), std::string("\x02\x01\x00\x02\x03\x00", 6)), BmpRunInvalid},
      {"RLE8, a delta below the image",
       with_pixel_data(runs(8), std::string("\x00\x02\x00\x03", 4)), BmpRunInvalid},
      {"RLE4, a run past the row", with_pixel_data(runs(4), std::string("\x05\x12", 2)),
       BmpRunInvalid},
      {"RLE4, a literal past the row",
       with_pixel_data(runs(4), std::string("\x00\x05\x12\x34\x50\x00", 6)), BmpRunInvalid},
      {"RLE8, cut in a code", with_pixel_data(runs(8), std::string("\x02\x01\x00", 3)),
       JERR_INPUT_EOF},
      {"RLE8, no end", with_pixel_data(runs(8), std::string("\x04\x01", 2)), JERR_INPUT_EOF},
      {"RLE8, an image end for 8000 x 8000 pixels",
       with_pixel_data(runs(8, 8000, 8000), std::string("\x00\x01", 2)), BmpRunTooShort},
      {"RLE8, line ends for 9000 x 4000 pixels",
       with_pixel_data(runs(8, 9000, 4000), std::string(4000 * 2, '\0')), BmpRunTooShort},
      {"profile inside the header", with_field(profiled, profile_offset, 100), BmpProfileInvalid},
      {"profile inside the colour map",
       with_field(make_bmp(mapped_profile), profile_offset, 124 + 40), BmpProfileInvalid},
      {"profile beyond what a JPEG file carries",
       with_field(profiled, profile_size, 255 * 65519 + 1), BmpProfileInvalid},
      {"profile beyond the end of the file",
       with_field(profiled, profile_size, field32(profiled, profile_size) + 1), JERR_INPUT_EOF},
      {"profile 4 GB on", with_field(profiled, profile_offset, 0xFFFFFFFF), JERR_INPUT_EOF},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    SourceRun run = run_source(open_bmp_source, c.bytes);
    EXPECT_FALSE(run.ok);
    // The code is compared as well as the failure, so a file refused for another reason than the
    // one its case is about still fails the test.
    EXPECT_EQ(run.error_code, c.code) << run.message;
  }
}

TEST(BmpKinds, AnImageEndAloneServesUpToAMegapixelOfIndexZero) {
  // 1024 x 1024 is the largest image that two bytes of data may stand for; the same data with one
  // more column is refused below.
  BmpFile f = runs(8, 1024, 1024);
  SourceRun largest = run_source(open_bmp_source, with_pixel_data(f, std::string("\x00\x01", 2)));
  ASSERT_TRUE(largest.ok) << largest.message;
  // The formula of the made colour map gives entry 0 the colour 0, 50, 100. As it isn't black, a
  // buffer of zeros that skipped the map would be noticed.
  const std::vector<unsigned char> zero = {palette_sample(0, 0), palette_sample(0, 1),
                                           palette_sample(0, 2)};
  // This has to stop the test on a wrong size, because the comparisons below read the first and
  // the last three bytes.
  ASSERT_EQ(largest.pixels.size(), std::size_t{1024} * 1024 * 3);
  EXPECT_TRUE(std::equal(zero.begin(), zero.end(), largest.pixels.begin()));
  EXPECT_TRUE(std::equal(zero.begin(), zero.end(), largest.pixels.end() - 3));
  // 1025 * 1024 is 1049600 pixels, 1024 more than the image accepted above.
  f.width = 1025;
  SourceRun run = run_source(open_bmp_source, with_pixel_data(f, std::string("\x00\x01", 2)));
  EXPECT_EQ(run.error_code, BmpRunTooShort);
}

// Small valid files of each new kind, for the sweeps.
std::vector<BmpFile> sweep_files() {
  // The sizes are kept tiny because the truncation sweep reads a file once for each of its
  // lengths. This one has its profile after the pixels, so cuts also fall behind the last pixel.
  BmpFile profiled = with_profile(kProfileEmbedded, 40);
  profiled.bits = 32;
  profiled.compression = kBitFields;
  profiled.masks = {0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF};
  profiled.width = 3;
  profiled.height = 2;
  return {
      bmp([](BmpFile& f) {
        f.bits = 1;
        f.width = 11;
        f.height = 2;
      }),
      bmp([](BmpFile& f) {
        f.header_size = 12;
        f.bits = 4;
        f.width = 3;
        f.height = 2;
      }),
      bmp([](BmpFile& f) {
        f.bits = 16;
        f.compression = kBitFields;
        f.masks = {0xF800, 0x07E0, 0x001F};
        f.width = 3;
        f.height = -2;
      }),
      profiled,
      bmp([](BmpFile& f) {
        f.bits = 8;
        f.compression = kRle8;
        f.width = 14;
        f.height = 3;
        f.palette_entries = 8;
        f.colors_used = 8;
        // With three rows the middle one is a delta, so cuts fall inside deltas in both
        // directions.
        f.runs = Runs::Deltas;
      }),
      bmp([](BmpFile& f) {
        f.header_size = 124;
        f.bits = 4;
        f.compression = kRle4;
        f.width = 9;
        f.height = 3;
        f.palette_entries = 5;
        f.colors_used = 5;
        // One stored row is coded and the other two are left to the image end code.
        f.runs = Runs::EarlyEnd;
      }),
  };
}

// Cut short anywhere, an uncompressed file is a premature end; run-length data may
// also end where every remaining pixel is already decided.
TEST(BmpKinds, EveryTruncationEndsCleanly) {
  for (const BmpFile& f : sweep_files()) {
    std::string bytes = make_bmp(f);
    // Starts with an empty file and stops one byte short of the whole, so something is missing at
    // each length.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      SourceRun run = run_source(open_bmp_source, bytes.substr(0, length));
      // A run-length file may still be read after a cut, but then it must give the pixels of the
      // whole file. For the other files success is a failure of the test, even when the cut is in
      // the profile and the pixels are complete.
      if (run_length(f) && run.ok) {
        EXPECT_EQ(run.pixels, expected_pixels(f)) << "cut at " << length;
      } else {
        ASSERT_EQ(run.error_code, JERR_INPUT_EOF) << "cut at " << length << ": " << run.message;
      }
    }
  }
}

TEST(BmpKinds, ByteFlipsEndCleanly) {
  for (const BmpFile& f : sweep_files()) expect_byte_flips_end_cleanly(f);
}

}  // namespace

#ifdef PROGRAM_PRESSEL

namespace {

std::string p6(const BmpFile& f) {
  std::vector<unsigned char> rgb = expected_pixels(f);
  // The header takes the row count without its sign, which matches expected_pixels giving top-down
  // files in the same order as the others.
  return "P6\n" + std::to_string(f.width) + " " + std::to_string(rows_of(f)) + "\n255\n" +
         std::string(rgb.begin(), rgb.end());
}

// The JFIF density fields set as a file without a density has them.
std::string without_density(std::string jpeg) {
  // After the start marker and the marker and length of the first segment, the name JFIF stands at
  // byte 6. The size test comes first, as compare throws when its position lies beyond the string.
  if (jpeg.size() < 18 || jpeg.compare(6, 5, std::string("JFIF\0", 5)) != 0) return jpeg;
  // Bytes 13 to 17 are the unit and the two 16-bit densities, set here to no unit and 1 by 1.
  return jpeg.replace(13, 5, std::string("\x00\x00\x01\x00\x01", 5));
}

struct WriterCase {
  const char* name;
  BmpFile file;
};

// The layouts in which common programs write BMP files, at 72 dots per inch.
std::vector<WriterCase> writer_layouts() {
  auto like = [](int header, int bits, int compression, std::array<std::uint32_t, 4> masks = {}) {
    BmpFile f;
    f.header_size = header;
    f.bits = bits;
    f.compression = compression;
    f.masks = masks;
    f.width = 37;
    f.height = 21;
    // 2835 pixels per metre * 0.0254 is 72.009 per inch. Headers of 12 and 16 bytes end before
    // these fields, so those files carry no density.
    f.x_ppm = f.y_ppm = 2835;
    return f;
  };
  BmpFile gimp_mapped = like(124, 8, kRgb);
  // Both values are set together: the entries written, which also bound the indexes, and the count
  // the header declares.
  gimp_mapped.palette_entries = gimp_mapped.colors_used = 200;
  BmpFile gimp_runs = like(124, 8, kRle8);
  gimp_runs.palette_entries = gimp_runs.colors_used = 40;
  gimp_runs.runs = Runs::Deltas;
  BmpFile windows_mono = like(40, 1, kRgb);
  BmpFile magick_runs = like(124, 4, kRle4);
  magick_runs.runs = Runs::EarlyEnd;
  BmpFile top_down = like(124, 32, kBitFields, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
  top_down.height = -21;
  return {
      {"GIMP, 24-bit", like(124, 24, kRgb)},
      {"GIMP, 32-bit with alpha", like(124, 32, kBitFields, {0xFF0000, 0xFF00, 0xFF, 0xFF000000})},
      {"GIMP, 32-bit without alpha", like(124, 32, kBitFields, {0xFF0000, 0xFF00, 0xFF, 0})},
      {"GIMP, 16-bit R5 G6 B5", like(124, 16, kBitFields, {0xF800, 0x07E0, 0x001F})},
      {"GIMP, 16-bit X1 R5 G5 B5", like(124, 16, kBitFields, {0x7C00, 0x03E0, 0x001F})},
      {"GIMP, 16-bit A1 R5 G5 B5", like(124, 16, kBitFields, {0x7C00, 0x03E0, 0x001F, 0x8000})},
      {"GIMP, 8-bit indexed", gimp_mapped},
      {"GIMP, RLE8", gimp_runs},
      {"ImageMagick, 24-bit", like(124, 24, kRgb)},
      {"ImageMagick, 4-bit RLE4", magick_runs},
      {"ImageMagick, V4", like(108, 24, kRgb)},
      {"ImageMagick, 32-bit top-down", top_down},
      {"Windows, 24-bit", like(40, 24, kRgb)},
      {"Windows, 32-bit", like(40, 32, kRgb)},
      {"Windows, 16-bit R5 G6 B5", like(40, 16, kBitFields, {0xF800, 0x07E0, 0x001F})},
      {"Windows, 16-bit", like(40, 16, kRgb)},
      {"Windows, monochrome", windows_mono},
      {"Windows, 16 colours", like(40, 4, kRgb)},
      {"Windows, RLE8", like(40, 8, kRle8)},
      {"Windows, RLE4", like(40, 4, kRle4)},
      {"OS/2 1.x, 16 colours", like(12, 4, kRgb)},
      {"OS/2 1.x, monochrome", like(12, 1, kRgb)},
      {"OS/2 2.x, 16-byte header", like(16, 24, kRgb)},
  };
}

TEST(BmpKindsEndToEnd, EveryKindGivesTheJpegOfAPpmFileOfTheSamePixels) {
  std::vector<WriterCase> layouts = writer_layouts();
  TempDir dir;
  std::vector<std::string> args;
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    std::string name = "image" + std::to_string(i);
    dir.write(name + ".bmp", make_bmp(layouts[i].file));
    // The outputs are named after the inputs with .jpg in place of the extension, so the PPM file
    // needs a name of its own or the pair would share one output.
    dir.write(name + "_ppm.ppm", p6(layouts[i].file));
    args.push_back(name + ".bmp");
    args.push_back(name + "_ppm.ppm");
  }
  // One run converts all the files, so state left over from one layout would show in the output of
  // the next.
  RunResult run = run_in(dir, PROGRAM_PRESSEL, args);
  ASSERT_EQ(run.status, 0) << run.err;
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    std::string name = "image" + std::to_string(i);
    SCOPED_TRACE(layouts[i].name);
    std::string jpeg = dir.read(name + ".jpg");
    ASSERT_FALSE(jpeg.empty());
    // The density fields end at byte 32 of the header. From that length on the JPEG must carry
    // them and so differ from the one made of the PPM file, which has no density.
    if (layouts[i].file.header_size >= 32) {
      EXPECT_NE(jpeg, dir.read(name + "_ppm.jpg")) << "the density comes from the file";
    }
    // With the density reset the files must match byte for byte. The JPEG of the PPM file is
    // compared as it is, so it must already hold the values of a file without a density.
    EXPECT_EQ(without_density(jpeg), dir.read(name + "_ppm.jpg"));
  }
}

TEST(BmpKindsEndToEnd, HostileFilesEndWithTheirMessageAndStatus1) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // The profile is the last thing in this file, so dropping the final byte in the last case cuts
  // the profile and leaves the pixels whole.
  const std::string profiled = make_bmp(with_profile(kProfileEmbedded, 100));
  const Case cases[] = {
      {"overlapping masks", make_bmp(fields16({0xF800, 0x0FE0, 0x001F})),
       "Invalid BMP file: bad bit field masks\n"},
      {"a run past the row", with_pixel_data(runs(8), std::string("\x05\x01", 2)),
       "Invalid BMP file: run-length data beyond the image\n"},
      {"a bomb", with_pixel_data(runs(8, 8000, 8000), std::string("\x00\x01", 2)),
       "Invalid BMP file: too little run-length data for the image size\n"},
      {"profile inside the header", with_field(profiled, 14 + 112, 0),
       "Invalid BMP file: bad color profile offset or size\n"},
      {"cut in the profile", profiled.substr(0, profiled.size() - 1),
       "Premature end of input file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("bad.bmp", c.bytes);
    RunResult run = run_in(dir, PROGRAM_PRESSEL, {"bad.bmp"});
    EXPECT_EQ(run.status, 1) << run.err;
    // The message is searched for within the error output, so text around it doesn't matter, but
    // its line end must follow directly.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace

#endif
