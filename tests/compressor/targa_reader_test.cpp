/*
 * Checks the Targa reader in two ways: in-process through run_source, looking at the rows, error
 * codes and trace lines it delivers, and, where PROGRAM_PRESSEL is defined, through the whole
 * program. A TargaFile describes an image with its pixels top row first. make_targa turns it into
 * file bytes, ordering and packing the rows as the header fields ask, while expected decodes the
 * same description into the samples the reader should deliver. Faulty input is mostly made from a
 * valid description by changing a field, cutting the bytes or flipping bits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/compressor/source_harness.h"
#include "tests/support/run_program.h"

namespace {

using Pixel = std::string;  // one pixel's bytes as stored

// Unless packed is set, pixels must hold at least width x height entries, because make_targa
// indexes it by those two. The default size fits image(7, 4, ...); for another size the caller
// sets both.
struct TargaFile {
  int image_type = 2;  // 1, 2, 3; the run-length forms add 8
  int pixel_bits = 24;
  int descriptor = 0;  // 0x20: top row first
  int width = 7;
  int height = 4;
  std::string id;
  int map_type = -1;   // -1: 1 when map_length > 0
  int map_length = 0;
  int map_first = 0;
  int map_bits = 24;
  std::vector<Pixel> pixels;  // top row first, width x height
  std::string packed;         // when set, written instead of the encoded pixels
};

// Low byte first, as Targa stores its numbers: 300 becomes 0x2C 0x01.
void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Channel 0 is red, 1 green and 2 blue. The cast wraps at 256, and the channels differ so that a
// swapped pair shows up: entry 5 gives 63, 248 and 177.
unsigned char map_sample(int index, int channel) {
  return static_cast<unsigned char>(index * (channel + 5) * 23 + channel * 70);
}

// Repeat packets for runs of two or more equal pixels, literal packets between them,
// over the whole pixel sequence so that packets cross row ends.
std::string run_length_encode(const std::vector<Pixel>& pixels) {
  std::string out;
  std::size_t i = 0;
  // Length of the run of equal pixels starting at a position: at least 1 and capped at 128, the
  // most a packet's seven count bits can state.
  auto run_at = [&](std::size_t at) {
    std::size_t n = 1;
    while (at + n < pixels.size() && n < 128 && pixels[at + n] == pixels[at]) ++n;
    return n;
  };
  while (i < pixels.size()) {
    std::size_t run = run_at(i);
    if (run >= 2) {
      // The high bit marks a repeat packet and the rest holds the count less one: three equal
      // pixels give 0x82 and then the pixel once.
      out += static_cast<char>(0x80 | (run - 1));
      out += pixels[i];
      i += run;
      continue;
    }
    // A literal packet grows until a run of two or more begins, 128 pixels are taken or the image
    // ends. Its first pixel needs no check, as run_at has just found no run there. A B C C gives
    // 0x01 A B, then 0x81 C.
    std::size_t n = 0;
    while (i + n < pixels.size() && n < 128 && (n == 0 || run_at(i + n) < 2)) ++n;
    out += static_cast<char>(n - 1);
    for (std::size_t k = 0; k < n; ++k) out += pixels[i + k];
    i += n;
  }
  return out;
}

// Writes the 18-byte header, the identification, the colour map and the pixels. Header fields go
// in as given, even contradictory ones, so that refusal cases can be built.
std::string make_targa(const TargaFile& f) {
  std::string out;
  out += static_cast<char>(f.id.size());
  // -1 sets the flag from the map length; 0 or more goes in unchanged, which lets a file claim a
  // map it lacks.
  out += static_cast<char>(f.map_type >= 0 ? f.map_type : f.map_length > 0 ? 1 : 0);
  out += static_cast<char>(f.image_type);
  put16(out, f.map_first);
  put16(out, f.map_length);
  out += static_cast<char>(f.map_bits);
  put16(out, 0);
  put16(out, 0);
  put16(out, f.width);
  put16(out, f.height);
  out += static_cast<char>(f.pixel_bits);
  out += static_cast<char>(f.descriptor);
  out += f.id;
  for (int i = 0; i < f.map_length; ++i) {
    std::string entry;
    // Entries are stored blue first, the reverse of map_sample's channels. The resize then drops
    // the red byte for 16-bit entries or adds a 0x33 filler for 32-bit ones, so that the map has
    // the size its header states.
    for (int c = 2; c >= 0; --c) entry += static_cast<char>(map_sample(i, c));
    entry.resize(f.map_bits / 8, '\x33');
    out += entry;
  }
  if (!f.packed.empty()) return out + f.packed;
  std::vector<Pixel> stored;
  bool top_down = (f.descriptor & 0x20) != 0;
  for (int r = 0; r < f.height; ++r) {
    // Bottom-up files start with the last row: for height 4, r = 0 picks y = 3.
    int y = top_down ? r : f.height - 1 - r;
    for (int x = 0; x < f.width; ++x) stored.push_back(f.pixels[y * f.width + x]);
  }
  if (f.image_type > 8) return out + run_length_encode(stored);
  for (const Pixel& p : stored) out += p;
  return out;
}

// An image with runs within rows, a run across a row end and changing pixels:
// kind picks the value of each pixel position.
template <typename MakePixel>
std::vector<Pixel> image(int width, int height, MakePixel make) {
  std::vector<Pixel> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows 1 and 2 are all 5, so with width 7 they form one run of 14 across a row end, in
      // either row order. Elsewhere the first three columns hold the row number and the rest
      // change: row 0 is 0 0 0 19 22 25 28, row 3 is 3 3 3 52 55 58 61.
      int v = (y == 1 || y == 2) ? 5 : x < 3 ? y : 10 + x * 3 + y * 11;
      pixels.push_back(make(v));
    }
  return pixels;
}

Pixel bgr(int v) {
  return {static_cast<char>(v * 29 + 3), static_cast<char>(v * 53 + 100),
          static_cast<char>(v * 71 + 200)};
}
// The fourth byte varies with the pixel and expected leaves it out, so a reader that let it into
// the output would fail.
Pixel bgra(int v) { return bgr(v) + static_cast<char>(v * 5); }
Pixel gray(int v) { return Pixel(1, static_cast<char>(v * 37 + 9)); }
Pixel mapped(int v) { return Pixel(1, static_cast<char>(v % 16)); }
// Blue sits in bits 0 to 4, green in 5 to 9 and red in 10 to 14. Bit 15 is set for odd values and
// must not affect the colour. For 5 the blue, green and red values are 3, 26 and 10, the word is
// 0xAB43 and the file holds 0x43 0xAB.
Pixel word16(int v) {
  unsigned word = ((v * 7) % 32) | (((v * 11 + 3) % 32) << 5) | (((v * 13 + 9) % 32) << 10) |
                  (v % 2 ? 0x8000 : 0);
  return {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
}

// Scales 0..31 to 0..255 rounded to nearest, 15 being half of 31 rounded down: 1 gives 8, 3 gives
// 25 and 31 gives 255. Copying the top bits into the low ones would give 24 for 3.
unsigned char five_to_eight(unsigned i) { return static_cast<unsigned char>((i * 255 + 15) / 31); }

// The rows the reader should deliver, decoded here from the stored pixels.
std::vector<unsigned char> expected(const TargaFile& f) {
  std::vector<unsigned char> out;
  // Drops the 8 that marks the run-length forms, so 10 is decoded like 2. Packing and row order
  // play no part here, since f.pixels is unpacked and top row first.
  int type = f.image_type & 7;
  for (const Pixel& p : f.pixels) {
    auto byte = [&](int i) { return static_cast<unsigned char>(p[i]); };
    if (type == 3) {
      out.push_back(byte(0));
    } else if (type == 1) {
      for (int c = 0; c < 3; ++c) out.push_back(map_sample(byte(0), c));
    } else if (p.size() == 2) {
      unsigned word = byte(0) | (byte(1) << 8);
      out.push_back(five_to_eight((word >> 10) & 31));
      out.push_back(five_to_eight((word >> 5) & 31));
      out.push_back(five_to_eight(word & 31));
    } else {
      out.push_back(byte(2));
      out.push_back(byte(1));
      out.push_back(byte(0));
    }
  }
  return out;
}

TargaFile kind(int type, int bits, std::vector<Pixel> pixels, int map_length = 0) {
  TargaFile f;
  f.image_type = type;
  f.pixel_bits = bits;
  f.pixels = std::move(pixels);
  f.map_length = map_length;
  return f;
}

struct KindCase {
  const char* name;
  TargaFile file;
  int components;
  const char* trace;
};

// The unused map puts nine bytes between the header and the pixels, so a reader that failed to
// skip them would take map entries for pixels.
std::vector<KindCase> every_kind() {
  return {
      {"mapped", kind(1, 8, image(7, 4, mapped), 16), 3, "7x4 colormapped Targa image\n"},
      {"rgb 24", kind(2, 24, image(7, 4, bgr)), 3, "7x4 RGB Targa image\n"},
      {"rgb 32", kind(2, 32, image(7, 4, bgra)), 3, "7x4 RGB Targa image\n"},
      {"rgb 16", kind(2, 16, image(7, 4, word16)), 3, "7x4 RGB Targa image\n"},
      {"rgb 15", kind(2, 15, image(7, 4, word16)), 3, "7x4 RGB Targa image\n"},
      {"rgb 24 with an unused map", kind(2, 24, image(7, 4, bgr), 3), 3, "7x4 RGB Targa image\n"},
      {"gray", kind(3, 8, image(7, 4, gray)), 1, "7x4 grayscale Targa image\n"},
  };
}

TEST(TargaReader, EveryKindPlainOrPackedTopDownOrNotDeliversTheImage) {
  for (KindCase c : every_kind()) {
    for (int packed : {0, 8}) {
      for (int descriptor : {0x00, 0x20, 0x0F}) {  // the low bits mean nothing here
        for (const char* id : {"", "identification"}) {
          SCOPED_TRACE(testing::Message() << c.name << " type +" << packed << " descriptor "
                                          << descriptor << " id '" << id << "'");
          TargaFile f = c.file;
          f.image_type += packed;
          f.descriptor = descriptor;
          f.id = id;
          SourceRunOptions options;
          options.trace_level = 1;
          SourceRun run = run_source(open_targa_source, make_targa(f), options);
          ASSERT_TRUE(run.ok) << run.message;
          EXPECT_EQ(run.width, 7u);
          EXPECT_EQ(run.height, 4u);
          EXPECT_EQ(run.components, c.components);
          EXPECT_EQ(run.color_space, c.components == 1 ? JCS_GRAYSCALE : JCS_RGB);
          EXPECT_EQ(run.pixels, expected(f));
          // The whole trace has to match, so a warning or a second line fails the test too.
          EXPECT_EQ(run.trace, c.trace);
        }
      }
    }
  }
}

TEST(TargaReader, TopDownAndBottomUpFilesGiveTheSameJpeg) {
  TargaFile f = kind(2, 24, image(7, 4, bgr));
  SourceRun bottom_up = run_source(open_targa_source, make_targa(f));
  f.descriptor = 0x20;
  SourceRun top_down = run_source(open_targa_source, make_targa(f));
  ASSERT_TRUE(bottom_up.ok && top_down.ok);
  EXPECT_EQ(bottom_up.jpeg, top_down.jpeg);
}

TEST(TargaReader, SixteenBitWordsSpreadEachChannelToEightBits) {
  // The words are 0x7FFF, 0x001F, 0x03E0, 0x7C00, 0x8000 and 0x0421: white, pure blue, green and
  // red, black with just the top bit set, and 1 in each channel, which becomes 8.
  TargaFile f = kind(2, 16, {{'\xFF', '\x7F'}, {'\x1F', '\x00'}, {'\xE0', '\x03'}, {'\x00', '\x7C'},
                             {'\x00', '\x80'}, {'\x21', '\x04'}});
  f.width = 6;
  f.height = 1;
  for (int bits : {15, 16}) {
    f.pixel_bits = bits;
    SourceRun run = run_source(open_targa_source, make_targa(f));
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.pixels, (std::vector<unsigned char>{255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0,
                                                      0, 0, 0, 0, 8, 8, 8}));
  }
}

TEST(TargaReader, PacketsRepeatOrListPixelsAndRunOnAcrossRows) {
  // The pixels stay empty because packed replaces them. 0x82 repeats 10 three times, 0x02 lists 1,
  // 2, 3 and 0x81 repeats 9 twice. With rows of four, the list begins in the last place of the
  // first row and goes on into the second.
  TargaFile f = kind(11, 8, {});
  f.width = 4;
  f.height = 2;
  f.descriptor = 0x20;
  // A repeat of three, a list of three, then a repeat that spans the row end.
  f.packed = std::string("\x82\x0A\x02\x01\x02\x03\x81\x09", 8);
  SourceRun run = run_source(open_targa_source, make_targa(f));
  ASSERT_TRUE(run.ok) << run.message;
  EXPECT_EQ(run.pixels, (std::vector<unsigned char>{10, 10, 10, 1, 2, 3, 9, 9}));
  // A last packet that claims more pixels than the image has left ends the image.
  f.packed = std::string("\x82\x0A\x02\x01\x02\x03\xFF\x09", 8);
  // 0xFF asks for 128 pixels where two are left, so two are used and the result is unchanged.
  run = run_source(open_targa_source, make_targa(f));
  ASSERT_TRUE(run.ok) << run.message;
  EXPECT_EQ(run.pixels, (std::vector<unsigned char>{10, 10, 10, 1, 2, 3, 9, 9}));
}

struct RefusalCase {
  const char* name;
  TargaFile file;
  int code;
};

// Starts from a file that reads well, so a refusal can be put down to the change. A plain function
// pointer takes only lambdas without captures.
TargaFile refusal(void (*change)(TargaFile&)) {
  TargaFile f = kind(2, 24, image(7, 4, bgr));
  change(f);
  return f;
}

TEST(TargaReader, RefusesWhatItCannotRead) {
  const RefusalCase cases[] = {
      {"map type 2", refusal([](TargaFile& f) { f.map_type = 2; }), TargaInvalid},
      {"pixel size 0", refusal([](TargaFile& f) { f.pixel_bits = 0; }), TargaInvalid},
      {"pixel size 12", refusal([](TargaFile& f) { f.pixel_bits = 12; }), TargaInvalid},
      {"pixel size 40", refusal([](TargaFile& f) { f.pixel_bits = 40; }), TargaInvalid},
      {"interleaved", refusal([](TargaFile& f) { f.descriptor = 0x40; }), TargaInvalid},
      {"four-way interleaved", refusal([](TargaFile& f) { f.descriptor = 0x80; }), TargaInvalid},
      {"no image data", refusal([](TargaFile& f) { f.image_type = 0; }), TargaInvalid},
      {"type 4", refusal([](TargaFile& f) { f.image_type = 4; }), TargaInvalid},
      {"type 8", refusal([](TargaFile& f) { f.image_type = 8; }), TargaInvalid},
      {"type 32", refusal([](TargaFile& f) { f.image_type = 32; }), TargaInvalid},
      {"rgb with 8-bit pixels", refusal([](TargaFile& f) { f.pixel_bits = 8; }), TargaInvalid},
      {"gray with 16-bit pixels",
       refusal([](TargaFile& f) { f.image_type = 3; f.pixel_bits = 16; }), TargaInvalid},
      {"mapped with 16-bit pixels",
       refusal([](TargaFile& f) { f.image_type = 1; f.pixel_bits = 16; f.map_length = 4; }),
       TargaInvalid},
      {"mapped without a map type",
       refusal([](TargaFile& f) { f.image_type = 1; f.pixel_bits = 8; f.map_type = 0; }),
       TargaInvalid},
      {"map type 1 without entries",
       refusal([](TargaFile& f) { f.image_type = 1; f.pixel_bits = 8; f.map_type = 1; }),
       TargaInvalid},
      {"width 0", refusal([](TargaFile& f) { f.width = 0; }), TargaInvalid},
      {"height 0", refusal([](TargaFile& f) { f.height = 0; }), TargaInvalid},
      {"top-down width 0", refusal([](TargaFile& f) { f.width = 0; f.descriptor = 0x20; }),
       TargaInvalid},
      {"16-bit map entries", refusal([](TargaFile& f) { f.map_length = 4; f.map_bits = 16; }),
       TargaColormapUnsupported},
      {"32-bit map entries", refusal([](TargaFile& f) { f.map_length = 4; f.map_bits = 32; }),
       TargaColormapUnsupported},
      {"257 map entries", refusal([](TargaFile& f) { f.map_length = 257; }),
       TargaColormapUnsupported},
      {"first map index 1", refusal([](TargaFile& f) { f.map_length = 4; f.map_first = 1; }),
       TargaColormapUnsupported},
  };
  // The exact code matters: a header fault noticed too late could surface as a premature end
  // instead.
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    SourceRun run = run_source(open_targa_source, make_targa(c.file));
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error_code, c.code) << run.message;
  }
}

TEST(TargaReader, IndexesBeyondTheMapAreRefused) {
  for (int type : {1, 9}) {
    TargaFile f = kind(type, 8, image(7, 4, mapped), 10);  // indexes 10 to 13 have none
    SourceRun run = run_source(open_targa_source, make_targa(f));
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error_code, TargaColormapUnsupported) << run.message;
  }
  // Index 255 is the last one a 256-entry map allows. Its high bit is set, so a reader that took
  // it for a signed number would go wrong.
  TargaFile full = kind(1, 8, std::vector<Pixel>(4, Pixel(1, '\xFF')), 256);
  full.width = 2;
  full.height = 2;
  SourceRun run = run_source(open_targa_source, make_targa(full));
  ASSERT_TRUE(run.ok) << run.message;
  EXPECT_EQ(run.pixels, expected(full));
}

// A valid file with other dimensions written into its header.
std::string with_size(const TargaFile& f, unsigned width, unsigned height) {
  // The dimensions take bytes 12 to 15, after 3 bytes of lengths and types, 5 on the map and 4
  // zeros. The pixel data stays as it was.
  std::string bytes = make_targa(f);
  std::string size;
  put16(size, width);
  put16(size, height);
  return bytes.replace(12, 4, size);
}

TEST(TargaReader, DimensionsTheLibraryRefusesEndCleanly) {
  TargaFile f = kind(2, 24, image(7, 4, bgr));
  // 65535 is above libjpeg's limit of 65500 a side. 65500 x 65500 passes that check, so the reader
  // gets as far as the pixels and runs out after 28 of them; the harness's memory limit keeps an
  // image of that claimed size in temporary files.
  EXPECT_EQ(run_source(open_targa_source, with_size(f, 65535, 4)).error_code, JERR_IMAGE_TOO_BIG);
  EXPECT_EQ(run_source(open_targa_source, with_size(f, 65500, 65500)).error_code, JERR_INPUT_EOF);
  f.descriptor = 0x20;
  EXPECT_EQ(run_source(open_targa_source, with_size(f, 4, 65535)).error_code, JERR_IMAGE_TOO_BIG);
}

// A file cut anywhere ends with the library's end-of-file error, also inside the
// pixels: rows of made-up pixels would pass a damaged file off as a whole one.
TEST(TargaReader, EveryTruncationIsAPrematureEnd) {
  for (KindCase c : every_kind()) {
    for (int packed : {0, 8}) {
      for (int descriptor : {0x00, 0x20}) {
        TargaFile f = c.file;
        f.image_type += packed;
        f.descriptor = descriptor;
        f.id = "id";
        std::string bytes = make_targa(f);
        // Stops one byte short of the whole file, so cuts fall in the header, the identification,
        // the map, the pixels and inside packets.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
          SourceRun run = run_source(open_targa_source, bytes.substr(0, length));
          ASSERT_EQ(run.error_code, JERR_INPUT_EOF)
              << c.name << " +" << packed << " cut at " << length << ": " << run.message;
        }
      }
    }
  }
}

// Rows longer than what the reader takes from the file at once, with the pixels
// shifted by the identification field so that some are cut by the end of a read:
// the image arrives whole, and a cut around such an end is a premature end.
TEST(TargaReader, PixelsAcrossTheEndOfAReadArriveWhole) {
  const int width = 301, height = 240;
  std::vector<KindCase> kinds = {
      {"mapped", kind(1, 8, image(width, height, mapped), 16), 3, ""},
      {"rgb 24", kind(2, 24, image(width, height, bgr)), 3, ""},
      {"rgb 32", kind(2, 32, image(width, height, bgra)), 3, ""},
      {"rgb 16", kind(2, 16, image(width, height, word16)), 3, ""},
      {"gray", kind(3, 8, image(width, height, gray)), 1, ""},
  };
  for (KindCase c : kinds) {
    for (int packed : {0, 8}) {
      // In a plain 24-bit file the pixels start at byte 18 plus the length of the identification.
      // With none, the first 65536 bytes end one byte into a pixel, with "i" between two pixels
      // and with "id" two bytes in. Four lengths also cover each position in a 32-bit pixel.
      for (const char* id : {"", "i", "id", "idx"}) {
        SCOPED_TRACE(testing::Message() << c.name << " +" << packed << " id '" << id << "'");
        TargaFile f = c.file;
        f.image_type += packed;
        f.width = width;
        f.height = height;
        f.id = id;
        std::string bytes = make_targa(f);
        SourceRun run = run_source(open_targa_source, bytes);
        ASSERT_TRUE(run.ok) << run.message;
        EXPECT_EQ(run.pixels, expected(f));
        for (std::size_t length : {65535, 65536, 65537, 65538, 131073}) {
          // A length at or past the end would cut nothing. The one-byte kinds, some 72,000 bytes
          // long, pass over 131073 this way.
          if (length >= bytes.size()) continue;
          SourceRun cut = run_source(open_targa_source, bytes.substr(0, length));
          EXPECT_EQ(cut.error_code, JERR_INPUT_EOF) << length;
        }
      }
    }
  }
}

// Only a clean refusal or a whole image may come out of a damaged file; the
// sanitizer build checks that nothing is read outside a buffer on the way.
TEST(TargaReader, ByteFlipsEndCleanly) {
  TargaFile mapped_packed = kind(9, 8, image(5, 3, mapped), 16);
  mapped_packed.width = 5;
  mapped_packed.height = 3;
  mapped_packed.id = "x";
  TargaFile rgb16 = kind(2, 16, image(3, 2, word16));
  rgb16.width = 3;
  rgb16.height = 2;
  // The files are small, 74 and 30 bytes, so each byte can be damaged in four ways: 416 runs in
  // all.
  for (const TargaFile& f : {mapped_packed, rgb16}) {
    std::string bytes = make_targa(f);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      // 0xFF inverts the byte, 0x80 turns a repeat packet into a literal one or back, and 0x20
      // switches the row order when it hits the descriptor.
      for (int mask : {0xFF, 0x80, 0x01, 0x20}) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ mask);
        SourceRun run = run_source(open_targa_source, damaged);
        // Damage to a map colour, for one, still leaves a readable file. The rows must then add up
        // to the size the run reports, which may itself come from a damaged header.
        if (run.ok) {
          EXPECT_EQ(run.pixels.size(), std::size_t{run.width} * run.height * run.components);
        } else {
          EXPECT_NE(run.message, "") << at;
        }
      }
    }
  }
}

// A bottom-up file has its first row last, so the reader goes through the stored rows before it
// can deliver one, and that counts as a pass besides the compression. A top-down file needs none.
TEST(TargaReader, LoadingABottomUpFileIsAnExtraProgressPass) {
  SourceRunOptions options;
  options.progress = true;
  TargaFile f = kind(2, 24, image(7, 4, bgr));
  testing::internal::CaptureStderr();
  SourceRun run = run_source(open_targa_source, make_targa(f), options);
  std::string drawn = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.extra_passes_total, 1);
  EXPECT_EQ(run.extra_passes_done, 1);
  // rfind from position 0 matches at the start alone. With four rows, the loading pass moves on by
  // 25% a row.
  EXPECT_EQ(drawn.rfind("\rPass 1/2:   0% \rPass 1/2:  25% \rPass 1/2:  50% ", 0), 0u) << drawn;

  f.descriptor = 0x20;
  testing::internal::CaptureStderr();
  SourceRun direct = run_source(open_targa_source, make_targa(f), options);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(direct.ok);
  EXPECT_EQ(direct.extra_passes_total, 0);
  EXPECT_EQ(direct.extra_passes_done, 0);
}

}  // namespace

#ifdef PROGRAM_PRESSEL

namespace {

// A raw PGM or PPM file of the same samples.
std::string pnm(int components, unsigned width, unsigned height,
                const std::vector<unsigned char>& samples) {
  return std::string(components == 1 ? "P5\n" : "P6\n") + std::to_string(width) + " " +
         std::to_string(height) + "\n255\n" + std::string(samples.begin(), samples.end());
}

// Every kind, plain and packed, bottom-up and top-down, with and without an
// identification field: the same JPEG file as from a PPM or PGM file of its pixels.
TEST(TargaEndToEnd, EveryKindGivesTheJpegOfAPnmFileOfTheSamePixels) {
  TempDir dir;
  // Files with an empty identification begin with a zero byte and are given without a switch; the
  // others begin with the identification's length and go after -targa.
  std::vector<std::string> references, detected, forced;
  int n = 0;
  for (KindCase c : every_kind()) {
    for (int packed : {0, 8}) {
      for (int descriptor : {0x00, 0x20}) {
        for (const char* id : {"", "id field"}) {
          TargaFile f = c.file;
          f.image_type += packed;
          f.descriptor = descriptor;
          f.id = id;
          std::string name = "t" + std::to_string(n++);
          dir.write(name + ".tga", make_targa(f));
          dir.write(name + "_pnm.ppm", pnm(c.components, 7, 4, expected(f)));
          references.push_back(name + "_pnm.ppm");
          (f.id.empty() ? detected : forced).push_back(name + ".tga");
        }
      }
    }
  }
  // -targa applies to every name after it, so the references come first.
  std::vector<std::string> args = references;
  args.insert(args.end(), detected.begin(), detected.end());
  args.push_back("-targa");
  args.insert(args.end(), forced.begin(), forced.end());
  RunResult run = run_in(dir, PROGRAM_PRESSEL, args);
  ASSERT_EQ(run.status, 0) << run.err;
  for (int i = 0; i < n; ++i) {
    std::string name = "t" + std::to_string(i);
    SCOPED_TRACE(name);
    std::string jpeg = dir.read(name + ".jpg");
    // Keeps two empty results from passing as equal.
    ASSERT_FALSE(jpeg.empty());
    EXPECT_EQ(jpeg, dir.read(name + "_pnm.jpg"));
  }
  // Files without an identification field read the same when forced.
  TempDir again;
  // A fresh folder keeps the first run's JPEG files, the reference for this one, from being
  // overwritten.
  for (const std::string& name : detected) again.write(name, dir.read(name));
  args = {"-targa"};
  args.insert(args.end(), detected.begin(), detected.end());
  run = run_in(again, PROGRAM_PRESSEL, args);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string& name : detected) {
    std::string jpeg = name.substr(0, name.size() - 4) + ".jpg";
    EXPECT_EQ(again.read(jpeg), dir.read(jpeg)) << name;
  }
}

TEST(TargaEndToEnd, DebugSwitchPrintsTheSizeLine) {
  TempDir dir;
  dir.write("m.tga", make_targa(kind(1, 8, image(7, 4, mapped), 16)));
  RunResult run = run_in(dir, PROGRAM_PRESSEL, {"-dbg", "m.tga"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("7x4 colormapped Targa image\n"), std::string::npos) << run.err;
}

TEST(TargaEndToEnd, HostileFilesEndWithTheirMessageAndStatus1) {
  // With no identification, the header takes bytes 0 to 17 and the map the next 48, followed by
  // the packets. A cut at 10 is therefore inside the header, and one at 30 comes after four map
  // entries.
  TargaFile packed = kind(9, 8, image(7, 4, mapped), 16);
  std::string bytes = make_targa(packed);
  TargaFile beyond_map = kind(9, 8, image(7, 4, mapped), 10);
  // A 24-bit image makes no use of its map, yet one of 300 entries is to be refused all the same.
  TargaFile long_map = kind(2, 24, image(7, 4, bgr), 300);
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"cut in the header", bytes.substr(0, 10), "Premature end of input file\n"},
      {"cut in the colour map", bytes.substr(0, 30), "Premature end of input file\n"},
      {"cut in the pixels", bytes.substr(0, bytes.size() - 1), "Premature end of input file\n"},
      {"300 map entries", make_targa(long_map), "Unsupported Targa colormap format\n"},
      {"index beyond the map", make_targa(beyond_map), "Unsupported Targa colormap format\n"},
      {"width 0", with_size(packed, 0, 4), "Invalid or unsupported Targa file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("bad.tga", c.bytes);
    RunResult run = run_in(dir, PROGRAM_PRESSEL, {"bad.tga"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace

#endif
