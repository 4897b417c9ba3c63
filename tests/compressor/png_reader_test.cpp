// The PNG reader: every colour type and depth, plain and interlaced, against a PPM or
// PGM file of the pixels the test computes itself; density, refusals, and sweeps of
// cut and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/compressor/compressor_test_support.h"
#include "tests/compressor/png_test_files.h"
#include "tests/compressor/source_harness.h"
#include "tests/support/jpeg_markers.h"

namespace {

using namespace png_test;
using compressor_test::make_pnm;
using compressor_test::kPressel;

// Sample i of the image, spread over 0..maximum.
unsigned spread(std::size_t i, unsigned maximum) {
  // The multiplication scatters neighbouring indices, and the same index gives the same sample on
  // each run. Index 0 gives 0; index 1 gives 2654435761 >> 11 = 1296111, which is 239 for a
  // maximum of 255.
  return static_cast<unsigned>((i * 2654435761u) >> 11) % (maximum + 1);
}

// Alpha in thirds: transparent, opaque and anything between.
unsigned alpha_at(std::size_t pixel, unsigned maximum) {
  switch (pixel % 3) {
    case 0: return 0;
    case 1: return maximum;
    default: return spread(pixel * 7 + 3, maximum);
  }
}

// round(v * 255 / maximum)
unsigned to_8_bits(unsigned v, unsigned maximum) { return (v * 255 + maximum / 2) / maximum; }

// Sample v of alpha a onto white, rounded once: (2N + D) / 2D for N / D.
unsigned over_white(unsigned v, unsigned a, unsigned maximum) {
  // White shows through by the share maximum - a, and the factor 255 scales the result to 8 bits.
  // The sums need 64 bits, since 255 * 65535 * 65535 is far beyond 32. For v = 100, a = 128 and
  // maximum = 255, n is 11522175 and d is 65025, which rounds to 177; a = 0 gives 255 for every v.
  std::uint64_t n = 255 * (std::uint64_t{v} * a + std::uint64_t{maximum} * (maximum - a));
  std::uint64_t d = std::uint64_t{maximum} * maximum;
  return static_cast<unsigned>((2 * n + d) / (2 * d));
}

// One row of the table of files to try. The depth counts bits per sample, or per index in a
// palette image. The last two flags matter for palette images only, and gray_palette makes the
// expected output one component although the file stores three per entry.
struct PngKind {
  const char* name;
  int color_type;
  int depth;
  bool keyed = false;        // a tRNS colour that some pixels have
  bool gray_palette = false;
  bool palette_alpha = false;
};

// The kind's file for width x height.
PngPicture picture_of(const PngKind& kind, int width, int height, bool interlaced) {
  PngPicture p;
  p.width = width;
  p.height = height;
  p.color_type = kind.color_type;
  p.depth = kind.depth;
  p.interlaced = interlaced;
  const unsigned maximum = (1u << kind.depth) - 1;
  const int channels = channels_of(kind.color_type);
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  if (kind.color_type == SPNG_COLOR_TYPE_INDEXED) {
    // An 8-bit palette stops at 200 entries, so it is shorter than its indices could reach; the
    // smaller depths fill theirs with 2, 4 or 16 entries.
    unsigned entries = std::min(maximum + 1, 200u);
    for (unsigned i = 0; i < entries; ++i) {
      unsigned v = spread(i, 255);
      p.palette.push_back(kind.gray_palette ? std::array<unsigned, 3>{v, v, v}
                                            : std::array<unsigned, 3>{v, spread(i + 999, 255), i});
      // The last two entries get no alpha value, so the alpha list is shorter than the palette
      // (198 for 200 entries) and the reader has to take the missing ones as opaque.
      if (kind.palette_alpha && i < entries - 2) p.palette_alpha.push_back(alpha_at(i, 255));
    }
    // Indices stay within the palette here; a test that wants one beyond it shortens the palette
    // afterwards.
    for (std::size_t i = 0; i < pixels; ++i) p.samples.push_back(spread(i, entries - 1));
    return p;
  }
  for (std::size_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < channels; ++c) {
      bool alpha = has_alpha(kind.color_type) && c == channels - 1;
      // Colour samples are numbered through the whole image, while alpha goes by pixel, so that
      // its cycle of three holds whatever the channel count is.
      p.samples.push_back(alpha ? alpha_at(i, maximum) : spread(i * channels + c, maximum));
    }
  }
  if (kind.keyed) {
    // The key is copied from the middle pixel, so at least one pixel is transparent. For 37x23
    // that is pixel 425 of 851.
    std::size_t pixel = pixels / 2;
    p.key.assign(p.samples.begin() + pixel * channels, p.samples.begin() + (pixel + 1) * channels);
  }
  return p;
}

// What the reader must deliver, computed from the file's samples: gray values or
// RGB triples of 8 bits.
std::vector<unsigned char> expected_pixels(const PngKind& kind, const PngPicture& p) {
  std::vector<unsigned char> out;
  const unsigned maximum = (1u << p.depth) - 1;
  const int channels = channels_of(p.color_type);
  // Alpha is the last channel, so this count is also its index within a pixel.
  const int colours = has_alpha(p.color_type) ? channels - 1 : channels;
  for (std::size_t i = 0; i * channels < p.samples.size(); ++i) {
    const unsigned* pixel = &p.samples[i * channels];
    if (p.color_type == SPNG_COLOR_TYPE_INDEXED) {
      // Entries past the end of the alpha list are opaque, as PNG defines it.
      unsigned alpha = pixel[0] < p.palette_alpha.size() ? p.palette_alpha[pixel[0]] : 255;
      // A palette of grays has three equal values per entry, so the first stands for the pixel.
      for (int c = 0; c < (kind.gray_palette ? 1 : 3); ++c)
        out.push_back(static_cast<unsigned char>(over_white(p.palette[pixel[0]][c], alpha, 255)));
      continue;
    }
    // The key is compared at the file's own depth, before scaling. Two 16-bit colours may round to
    // the same 8 bits, yet only the exact one is transparent. An empty key must be ruled out
    // first, because comparing an empty range counts as equal.
    bool transparent = !p.key.empty() && std::equal(p.key.begin(), p.key.end(), pixel);
    for (int c = 0; c < colours; ++c) {
      unsigned v = has_alpha(p.color_type) ? over_white(pixel[c], pixel[colours], maximum)
                   : transparent           ? 255
                                           : to_8_bits(pixel[c], maximum);
      out.push_back(static_cast<unsigned char>(v));
    }
  }
  return out;
}

// This decides both the PNM form and the component count asked of the reader, so expected_pixels
// must deliver one value per pixel for the same kinds.
int components_of(const PngKind& kind) {
  bool gray = kind.color_type == SPNG_COLOR_TYPE_GRAYSCALE ||
              kind.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA || kind.gray_palette;
  return gray ? 1 : 3;
}

// A PGM or PPM file of the same pixels: the file's own samples where the PPM reader
// scales them alike, the computed 8-bit pixels otherwise.
std::string pnm_of(const PngKind& kind, const PngPicture& p) {
  char form = components_of(kind) == 1 ? '5' : '6';
  // Keyed, alpha and palette images have no direct PNM counterpart, so they go through
  // expected_pixels.
  bool plain = !kind.keyed && !has_alpha(kind.color_type) &&
               kind.color_type != SPNG_COLOR_TYPE_INDEXED;
  // The samples keep their own range: a 1-bit image is written with a maximum of 1, a 16-bit one
  // with 65535 and two bytes a sample.
  if (plain) return make_pnm(form, p.width, p.height, (1u << p.depth) - 1, p.samples);
  std::vector<unsigned char> pixels = expected_pixels(kind, p);
  return make_pnm(form, p.width, p.height, 255, std::vector<unsigned>(pixels.begin(), pixels.end()));
}

// The flags after the depth are keyed, gray_palette and palette_alpha, in that order. The list is
// static because kind_named hands out references into it. Tests pick kinds by name, so a renamed
// entry must be renamed there too.
const std::vector<PngKind>& every_kind() {
  using K = PngKind;
  static const std::vector<PngKind> kinds = {
      K{"gray 1", SPNG_COLOR_TYPE_GRAYSCALE, 1},
      K{"gray 2", SPNG_COLOR_TYPE_GRAYSCALE, 2},
      K{"gray 4", SPNG_COLOR_TYPE_GRAYSCALE, 4},
      K{"gray 8", SPNG_COLOR_TYPE_GRAYSCALE, 8},
      K{"gray 16", SPNG_COLOR_TYPE_GRAYSCALE, 16},
      K{"gray 1 keyed", SPNG_COLOR_TYPE_GRAYSCALE, 1, true},
      K{"gray 8 keyed", SPNG_COLOR_TYPE_GRAYSCALE, 8, true},
      K{"gray 16 keyed", SPNG_COLOR_TYPE_GRAYSCALE, 16, true},
      K{"rgb 8", SPNG_COLOR_TYPE_TRUECOLOR, 8},
      K{"rgb 16", SPNG_COLOR_TYPE_TRUECOLOR, 16},
      K{"rgb 8 keyed", SPNG_COLOR_TYPE_TRUECOLOR, 8, true},
      K{"rgb 16 keyed", SPNG_COLOR_TYPE_TRUECOLOR, 16, true},
      K{"palette 1", SPNG_COLOR_TYPE_INDEXED, 1},
      K{"palette 2", SPNG_COLOR_TYPE_INDEXED, 2},
      K{"palette 4", SPNG_COLOR_TYPE_INDEXED, 4},
      K{"palette 8", SPNG_COLOR_TYPE_INDEXED, 8},
      K{"palette 8 with alpha", SPNG_COLOR_TYPE_INDEXED, 8, false, false, true},
      K{"palette 4 of grays", SPNG_COLOR_TYPE_INDEXED, 4, false, true},
      K{"palette 8 of grays with alpha", SPNG_COLOR_TYPE_INDEXED, 8, false, true, true},
      K{"gray alpha 8", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8},
      K{"gray alpha 16", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 16},
      K{"rgba 8", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8},
      K{"rgba 16", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16},
  };
  return kinds;
}

// The whole name has to match, so "gray 1" does not find "gray 16". An unknown name throws, which
// fails the test instead of trying some other kind.
const PngKind& kind_named(const std::string& name) {
  for (const PngKind& kind : every_kind()) {
    if (kind.name == name) return kind;
  }
  throw std::runtime_error("no kind " + name);
}

// The size is part of the text, so this serves only pictures of 37x23. The wording follows the
// colour type alone: a key or a palette with alpha does not add "with alpha".
const char* trace_of(int color_type) {
  switch (color_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE: return "37x23 grayscale PNG image\n";
    case SPNG_COLOR_TYPE_TRUECOLOR: return "37x23 RGB PNG image\n";
    case SPNG_COLOR_TYPE_INDEXED: return "37x23 colormapped PNG image\n";
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return "37x23 grayscale PNG image with alpha\n";
    default: return "37x23 RGB PNG image with alpha\n";
  }
}

TEST(PngReader, EveryKindPlainOrInterlacedGivesTheJpegOfAPnmFileOfTheSamePixels) {
  for (const PngKind& kind : every_kind()) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << kind.name << (interlaced ? " interlaced" : ""));
      // With a width of 37, rows of 1, 2 or 4 bits end inside a byte, and neither side is a
      // multiple of the 8x8 interlace pattern, so partly filled passes occur.
      PngPicture picture = picture_of(kind, 37, 23, interlaced);
      SourceRunOptions options;
      options.trace_level = 1;
      SourceRun run = run_source(open_png_source, encode_png(picture), options);
      ASSERT_TRUE(run.ok) << run.message;
      EXPECT_EQ(run.width, 37u);
      EXPECT_EQ(run.height, 23u);
      EXPECT_EQ(run.components, components_of(kind));
      EXPECT_EQ(run.color_space, components_of(kind) == 1 ? JCS_GRAYSCALE : JCS_RGB);
      EXPECT_EQ(run.trace, trace_of(kind.color_type));
      // The comparison is made outside the macro, so a mismatch does not print thousands of bytes.
      EXPECT_TRUE(run.pixels == expected_pixels(kind, picture));
      // The same pixels also go through the PPM reader. Equal JPEG bytes then show that the rest
      // of the compressor was set up alike, beyond the pixels checked above.
      SourceRun reference = run_source(open_ppm_source, pnm_of(kind, picture));
      ASSERT_TRUE(reference.ok) << reference.message;
      EXPECT_TRUE(run.jpeg == reference.jpeg);
    }
  }
}

// The passes of an interlaced image leave out columns and rows of small images.
TEST(PngReader, InterlacedImagesOfEverySmallSizeArriveWhole) {
  // The second pass starts at column 4, so images up to 4 wide have none, and a 1x1 image has only
  // the first. The three kinds cover pixels of 1, 24 and 64 bits.
  const PngKind kinds[] = {{"gray 1", SPNG_COLOR_TYPE_GRAYSCALE, 1},
                           {"rgb 8", SPNG_COLOR_TYPE_TRUECOLOR, 8},
                           {"rgba 16", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16}};
  for (const PngKind& kind : kinds) {
    for (int width : {1, 2, 3, 5, 8, 9, 17}) {
      for (int height : {1, 2, 3, 5, 8, 9, 17}) {
        SCOPED_TRACE(testing::Message() << kind.name << " " << width << "x" << height);
        PngPicture picture = picture_of(kind, width, height, true);
        SourceRun run = run_source(open_png_source, encode_png(picture));
        ASSERT_TRUE(run.ok) << run.message;
        EXPECT_TRUE(run.pixels == expected_pixels(kind, picture));
      }
    }
  }
}

TEST(PngReader, LoadingAnInterlacedFileIsAnExtraProgressPass) {
  for (bool interlaced : {false, true}) {
    SourceRunOptions options;
    options.progress = true;
    const std::string png = encode_png(picture_of(kind_named("rgb 8"), 37, 23, interlaced));
    SourceRun run = run_source(open_png_source, png, options);
    ASSERT_TRUE(run.ok) << run.message;
    // An interlaced image has to be read whole before its first row is complete, and that loading
    // counts as one pass, which must also be reported as finished. A plain file is read row by row
    // and adds none.
    EXPECT_EQ(run.extra_passes_total, interlaced ? 1 : 0);
    EXPECT_EQ(run.extra_passes_done, interlaced ? 1 : 0);
  }
}

TEST(PngReader, LargeInterlacedImagesGoThroughTemporaryFilesUnderAMemoryLimit) {
  const PngKind rgb{"rgb 8", SPNG_COLOR_TYPE_TRUECOLOR, 8};
  SourceRunOptions small_memory;
  // The RGB samples alone take 301 * 200 * 3 = 180600 bytes, against a limit set to 60000. The
  // plain file is read without this limit and serves as the reference.
  small_memory.max_memory = 60000;
  SourceRun plain = run_source(open_png_source, encode_png(picture_of(rgb, 301, 200, false)));
  SourceRun interlaced =
      run_source(open_png_source, encode_png(picture_of(rgb, 301, 200, true)), small_memory);
  ASSERT_TRUE(plain.ok) << plain.message;
  ASSERT_TRUE(interlaced.ok) << interlaced.message;
  EXPECT_TRUE(interlaced.pixels == plain.pixels);
  EXPECT_TRUE(interlaced.jpeg == plain.jpeg);
}

// The expected values are those of the JFIF marker: unit 2 is dots per centimetre, unit 0 an
// aspect ratio only.
struct DensityCase {
  bool present;
  spng_phys phys;
  int unit, x, y;
};

// Pixels per metre become dots per centimetre as from a BMP file; a chunk that only
// gives the aspect ratio leaves the defaults.
TEST(PngReader, DensityComesFromPixelsPerMetre) {
  // Values are divided by 100 and cut, not rounded: 2835 gives 28 and 99 gives 0. 7000000 would
  // give 70000 and is held at 65535, the most that the two-byte field can take. A zero in one
  // direction drops the whole density, and so does a unit of 0.
  const DensityCase cases[] = {
      {false, {}, 0, 1, 1},
      {true, {2835, 3937, 1}, 2, 28, 39},
      {true, {99, 5000, 1}, 2, 0, 50},
      {true, {7000000, 100, 1}, 2, 65535, 1},
      {true, {0, 3000, 1}, 0, 1, 1},
      {true, {2, 3, 0}, 0, 1, 1},
  };
  for (const DensityCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.phys.ppu_x << " " << c.phys.ppu_y << " unit "
                                    << int{c.phys.unit_specifier});
    PngPicture picture = picture_of(kind_named("rgb 8"), 5, 3, false);
    picture.has_density = c.present;
    picture.density = c.phys;
    SourceRun run = run_source(open_png_source, encode_png(picture));
    ASSERT_TRUE(run.ok) << run.message;
    EXPECT_EQ(run.density_unit, c.unit);
    EXPECT_EQ(run.x_density, c.x);
    EXPECT_EQ(run.y_density, c.y);
  }
}

// A small interlaced palette file with every chunk the reader looks at, for surgery.
std::string small_png() {
  PngPicture picture = picture_of(kind_named("palette 8 with alpha"), 6, 5, true);
  // Each optional field set from here on adds a chunk of its own, which the tests below find and
  // damage by type.
  picture.profile = "a colour profile";
  picture.has_density = true;
  picture.density = {2835, 2835, 1};
  picture.texts = {{"Title", "small"}};
  return encode_png(picture);
}

// A file of header and end chunk only, so a refusal has to come from the header fields or from the
// absence of image data. The three zeros are the compression, filter and interlace methods.
std::string with_ihdr(int width, int height, int depth, int color_type) {
  std::string fields = put_be32(static_cast<std::uint32_t>(width)) +
                       put_be32(static_cast<std::uint32_t>(height));
  fields += {static_cast<char>(depth), static_cast<char>(color_type), 0, 0, 0};
  return assemble({{"IHDR", fields}, {"IEND", ""}});
}

// png with the checksum of its first chunk of type damaged.
std::string with_bad_checksum(std::string png, const std::string& type) {
  std::size_t at = chunk_offset(png, type);
  // Length and type take 4 bytes each before the data, and the checksum follows it. For IHDR, at
  // offset 8 with 13 bytes of data, the checksum starts at 29 and the byte changed is 32.
  std::size_t crc = at + 8 + be32(png, at);
  png[crc + 3] = static_cast<char>(png[crc + 3] ^ 0x10);
  return png;
}

// png with byte at of its first chunk of type changed and the checksum mended.
std::string with_changed_data(const std::string& png, const std::string& type, std::size_t at) {
  std::vector<Chunk> chunks = chunks_of(png);
  for (Chunk& chunk : chunks) {
    if (chunk.type == type) {
      // The position counts from the start of the chunk's data and must lie inside it. A type that
      // is not found leaves the file as it was.
      chunk.data[at] = static_cast<char>(chunk.data[at] ^ 0x55);
      break;
    }
  }
  return assemble(chunks);
}

// Removes every chunk of the type, not just the first; the caller's list is untouched because it
// is passed by value.
std::vector<Chunk> without(std::vector<Chunk> chunks, const std::string& type) {
  chunks.erase(std::remove_if(chunks.begin(), chunks.end(),
                              [&](const Chunk& chunk) { return chunk.type == type; }),
               chunks.end());
  return chunks;
}

struct Refusal {
  const char* name;
  std::string bytes;
  int code;
  std::string message;
};

TEST(PngReader, RefusesDamagedAndOversizedFilesWithTheirMessage) {
  const std::string png = small_png();
  const std::size_t idat = chunk_offset(png, "IDAT");
  PngPicture beyond = picture_of(kind_named("palette 8"), 6, 5, false);
  // Indices were drawn from 200 entries, so cutting the palette to 3 leaves pixels that point past
  // its end.
  beyond.palette.resize(3);
  beyond.palette_alpha.clear();
  PngPicture big_profile = picture_of(kind_named("rgb 8"), 5, 3, false);
  // This is 16707346 bytes, one more than 255 markers hold but still below 16 MiB (16777216), so
  // the marker limit refuses it and not the limit on decompressed chunks.
  big_profile.profile = std::string(255 * 65519 + 1, 'p');
  PngPicture big_texts = picture_of(kind_named("rgb 8"), 5, 3, false);
  // Each text is 11 MiB and passes the 16 MiB limit for one chunk; only the sum of 33 MiB goes
  // beyond the 32 MiB for all.
  big_texts.texts = {{"One", std::string(11 << 20, '1')},
                     {"Two", std::string(11 << 20, '2')},
                     {"Three", std::string(11 << 20, '3')}};
  std::vector<Chunk> unknown = chunks_of(png);
  // The chunk goes right behind IHDR. The capital first letter marks it as critical, so a reader
  // that does not know it may not skip it.
  unknown.insert(unknown.begin() + 1, {"ABCD", "?"});
  const std::string invalid = "Invalid PNG file: ";
  // The end chunk is 12 bytes long, so taking those off leaves complete image data. The
  // 65500x65500 header passes the size check and fails later, where image data should follow. Byte
  // 1 of IDAT belongs to the zlib header, whose check no longer holds once it is changed.
  const Refusal cases[] = {
      {"cut in the signature", png.substr(0, 5), JERR_INPUT_EOF, "Premature end of input file"},
      {"cut in the image data", png.substr(0, idat + 20), JERR_INPUT_EOF,
       "Premature end of input file"},
      {"no end chunk", png.substr(0, png.size() - 12), JERR_INPUT_EOF,
       "Premature end of input file"},
      {"signature", "\x89PNX" + png.substr(4), PngInvalid, invalid + "invalid signature"},
      {"IHDR checksum", with_bad_checksum(png, "IHDR"), PngInvalid,
       invalid + "invalid chunk checksum"},
      {"pHYs checksum", with_bad_checksum(png, "pHYs"), PngInvalid,
       invalid + "invalid chunk checksum"},
      {"tEXt checksum", with_bad_checksum(png, "tEXt"), PngInvalid,
       invalid + "invalid chunk checksum"},
      {"IDAT checksum", with_bad_checksum(png, "IDAT"), PngInvalid,
       invalid + "invalid chunk checksum"},
      {"compressed data", with_changed_data(png, "IDAT", 1), PngInvalid,
       invalid + "IDAT stream error"},
      {"100000x100000 over a few bytes", with_ihdr(100000, 100000, 8, 2), JERR_IMAGE_TOO_BIG,
       "Maximum supported image dimension is 65500 pixels"},
      {"65500x65500 without image data", with_ihdr(65500, 65500, 8, 2), PngInvalid,
       invalid + "invalid chunk position"},
      {"width 0", with_ihdr(0, 5, 8, 2), PngInvalid, invalid + "invalid image width"},
      {"depth 3", with_ihdr(5, 5, 3, 0), PngInvalid, invalid + "invalid bit depth"},
      {"colour type 5", with_ihdr(5, 5, 8, 5), PngInvalid, invalid + "invalid color type"},
      {"unknown critical chunk", assemble(unknown), PngInvalid, invalid + "unknown critical chunk"},
      {"palette image without a palette", assemble(without(chunks_of(png), "PLTE")), PngInvalid,
       invalid + "missing PLTE for indexed image"},
      {"index beyond the palette", encode_png(beyond), PngIndexBeyondPalette,
       "PNG pixel index beyond the palette"},
      {"chunks beyond 32 MiB", encode_png(big_texts), PngBeyondLimits,
       "PNG chunks beyond the reader's limits (16 MiB decompressed, 32 MiB in all)"},
      {"profile beyond 255 markers", encode_png(big_profile), IccProfileTooLarge,
       "ICC profile too large for JPEG markers"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    SourceRun run = run_source(open_png_source, c.bytes);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error_code, c.code);
    EXPECT_EQ(run.message, c.message);
  }
}

// A profile of 20 MiB of one letter takes a few kilobytes compressed; it is refused
// when it grows past the limit, not after.
TEST(PngReader, DecompressionBombsInChunksAreRefused) {
  PngPicture picture = picture_of(kind_named("rgb 8"), 5, 3, false);
  picture.profile = std::string(20 << 20, 'z');
  const std::string png = encode_png(picture);
  // The file itself must be small, so that only the growth during decompression can cause the
  // refusal.
  EXPECT_LT(png.size(), 100000u);
  SourceRun run = run_source(open_png_source, png);
  EXPECT_EQ(run.error_code, PngBeyondLimits) << run.message;
}

// Every cut is a premature end, except one in the end chunk's checksum, which covers
// no data: the image is whole by then.
TEST(PngReader, EveryTruncationIsAPrematureEnd) {
  // The first file is interlaced and has the optional chunks, the second is plain with 16-bit
  // samples, so both ways of reading meet every cut.
  for (const std::string& png :
       {small_png(), encode_png(picture_of(kind_named("rgba 16"), 4, 3, false))}) {
    SourceRun whole = run_source(open_png_source, png);
    ASSERT_TRUE(whole.ok) << whole.message;
    for (std::size_t length = 0; length < png.size(); ++length) {
      SCOPED_TRACE(testing::Message() << "cut at " << length << " of " << png.size());
      SourceRun run = run_source(open_png_source, png.substr(0, length));
      // The last 4 bytes are the end chunk's checksum. A cut there must still give the same JPEG
      // file as the whole input.
      if (length < png.size() - 4) {
        EXPECT_EQ(run.error_code, JERR_INPUT_EOF) << run.message;
      } else {
        EXPECT_TRUE(run.ok && run.jpeg == whole.jpeg) << run.message;
      }
    }
  }
}

// Each byte flipped, and again with the chunk's checksum mended so that the damage
// reaches the chunk's reader: a clean error or a whole image.
TEST(PngReader, ByteFlipsEndCleanly) {
  for (const std::string& png : {small_png(), encode_png(picture_of(kind_named("rgba 16"), 4, 3, false))}) {
    std::vector<Chunk> chunks = chunks_of(png);
    std::vector<std::string> damaged;
    for (std::size_t at = 0; at < png.size(); ++at) {
      // The masks flip all bits, the lowest and the highest, for large and small changes in
      // lengths, types and values. The checksums are left alone here, so many of these stop at the
      // checksum test.
      for (int mask : {0xFF, 0x01, 0x80}) {
        std::string bytes = png;
        bytes[at] = static_cast<char>(bytes[at] ^ mask);
        damaged.push_back(bytes);
      }
    }
    for (std::size_t c = 0; c < chunks.size(); ++c) {
      for (std::size_t at = 0; at < chunks[c].data.size(); ++at) {
        std::vector<Chunk> mended = chunks;
        // assemble writes a checksum that fits the changed data, so this damage gets past the
        // checksum test.
        mended[c].data[at] = static_cast<char>(mended[c].data[at] ^ 0x81);
        damaged.push_back(assemble(mended));
      }
    }
    for (const std::string& bytes : damaged) {
      SourceRun run = run_source(open_png_source, bytes);
      // Damage may go unnoticed, as with a changed letter in a text, so success is allowed, but
      // then no pixel may be missing. The width is widened first, so that a damaged size cannot
      // overflow the product.
      if (run.ok) {
        EXPECT_EQ(run.pixels.size(), std::size_t{run.width} * run.height * run.components);
      } else {
        EXPECT_NE(run.message, "");
      }
    }
  }
}

// The program finds PNG files by their signature, whatever their name, and writes the
// JPEG file of a PPM or PGM file of the same pixels.
TEST(PngEndToEnd, PngFilesGiveTheJpegOfAPnmFileOfTheSamePixels) {
  const char* kinds[] = {"rgb 8", "gray 16", "palette 8 with alpha", "rgba 8", "gray alpha 16"};
  TempDir dir;
  std::vector<std::string> args;
  for (const char* name : kinds) {
    for (bool interlaced : {false, true}) {
      std::string stem = std::string(name) + (interlaced ? " i" : "");
      std::replace(stem.begin(), stem.end(), ' ', '_');
      PngPicture picture = picture_of(kind_named(name), 37, 23, interlaced);
      // The ending .dat gives no hint of the format. The gray reference files are named .ppm as
      // well, since their first bytes decide.
      dir.write(stem + ".dat", encode_png(picture));
      dir.write(stem + "_pnm.ppm", pnm_of(kind_named(name), picture));
      // Input and reference stand side by side, which the loop over pairs below relies on. All 20
      // files go through a single run, so a reader must also leave the next file undisturbed.
      args.insert(args.end(), {stem + ".dat", stem + "_pnm.ppm"});
    }
  }
  RunResult run = run_in(dir, kPressel, args);
  ASSERT_EQ(run.status, 0) << run.err;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    std::string stem = args[i].substr(0, args[i].size() - 4);
    SCOPED_TRACE(stem);
    std::string jpeg = dir.read(stem + ".jpg");
    // Without this, two empty outputs would count as equal.
    ASSERT_FALSE(jpeg.empty());
    EXPECT_TRUE(jpeg == dir.read(stem + "_pnm.jpg"));
  }
}

// The profile goes into APP2 markers and nothing else changes; the density into
// the JFIF marker.
TEST(PngEndToEnd, ProfileAndDensityReachTheJpegFile) {
  PngPicture picture = picture_of(kind_named("rgb 8"), 37, 23, false);
  TempDir dir;
  dir.write("plain.png", encode_png(picture));
  // 100000 bytes do not fit into one marker: the profile is split into 65519 and 34481 bytes. The
  // plain file was written before this, so both have the same pixels.
  picture.profile = std::string(100000, '\0');
  for (std::size_t i = 0; i < picture.profile.size(); ++i)
    picture.profile[i] = static_cast<char>(spread(i, 255));
  picture.has_density = true;
  picture.density = {11811, 2835, 1};
  dir.write("profiled.png", encode_png(picture));
  RunResult run = run_in(dir, kPressel, {"plain.png", "profiled.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string plain = dir.read("plain.jpg"), profiled = dir.read("profiled.jpg");
  EXPECT_TRUE(icc_profile_of(profiled) == picture.profile);
  EXPECT_EQ(icc_profile_of(plain), "");
  std::string jfif = header_segments(profiled).at(0).data;
  EXPECT_EQ(jfif.substr(0, 5), std::string("JFIF\0", 5));
  // The name takes 5 bytes and the version 2, so unit, x and y start at byte 7. 11811 becomes 118
  // (0x76) and 2835 becomes 28 (0x1c).
  EXPECT_EQ(jfif.substr(7, 5), std::string("\x02\x00\x76\x00\x1c", 5)) << "dots per cm, 118 x 28";
  std::string plain_jfif = header_segments(plain).at(0).data;
  std::string profiled_rest = without_segments(profiled, 0xE2);
  // The JFIF data starts at byte 6 of the file, after the start marker, the APP0 marker and the
  // length. Putting the plain file's density there leaves two files that must agree in every byte.
  profiled_rest.replace(6 + 7, 5, plain_jfif.substr(7, 5));
  EXPECT_TRUE(profiled_rest == plain);
}

TEST(PngEndToEnd, HostileFilesEndTheBatchWithTheirMessageAndNoOutput) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const std::string png = small_png();
  const Case cases[] = {
      {"100000x100000 over a few bytes", with_ihdr(100000, 100000, 8, 2),
       "Maximum supported image dimension is 65500 pixels\n"},
      {"damaged header", with_bad_checksum(png, "IHDR"), "Invalid PNG file: invalid chunk checksum\n"},
      {"cut in the image data", png.substr(0, chunk_offset(png, "IDAT") + 20),
       "Premature end of input file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("bad.png", c.bytes);
    dir.write("good.png", png);
    // The good file comes second and is valid, so a missing good.jpg shows that the batch ended at
    // the bad one.
    RunResult run = run_in(dir, kPressel, {"bad.png", "good.png"});
    EXPECT_EQ(run.status, 1);
    // The error text is compared in full, so a line about the second file would fail the test too.
    EXPECT_EQ(run.err, "bad.png ..." + std::string(c.message)) << run.err;
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"bad.png", "good.png"}));
  }
}

}  // namespace
