// The PNG writer, run in-process as the driver runs it: the pixels an independent
// decoder (Pillow) reads back equal the PPM/PGM writer's under every decoding
// setting; the header chunks, the colour profile, the density and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "decompressor/decode_rows.h"
#include "decompressor/output_format.h"
#include "codec/addon_messages.h"
#include "tests/compressor/png_test_files.h"
#include "tests/support/escaping_errors.h"
#include "writer_test_support.h"

namespace {

using namespace decompressor_test;
using namespace writer_test;
using namespace decompressor;

// What a writer left in its file, or the error that ended it, and the warnings.
struct WriterRun {
  // True when decoding ran to its end. Otherwise error_code and message tell what stopped it.
  bool ok = false;
  int error_code = 0;
  std::string message;
  std::string warnings;
  // Stays empty when the caller supplied the output stream.
  std::string file;
};

// Everything the error path reaches lives here, outside the frame setjmp saves.
struct State {
  jpeg_decompress_struct cinfo;
  EscapingErrors errors;
  ProgressMonitor monitor;
  std::FILE* file;
};

// The order matters. Markers must be requested before the header is read, or the profile is passed
// over; configure must follow the header, because reading it sets the defaults; the sink is
// created after that, so that it sees the final parameters. This frame holds plain pointers only,
// so an error that jumps out of it skips no destructor.
void decode_into(State* state, const std::string& jpeg, OutputFormat format,
                 const DecodeSettings& configure) {
  j_decompress_ptr cinfo = &state->cinfo;
  jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()),
               static_cast<unsigned long>(jpeg.size()));
  // As the driver does for PNG output, so that the colour profile is kept.
  jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(cinfo, TRUE);
  if (configure) configure(*cinfo);
  ImageSink* sink = create_output_sink(cinfo, format);
  // Has to be set before decode_rows, which starts the writer and so needs the stream.
  sink->file = state->file;
  decode_rows(cinfo, sink, &state->monitor);
}

// Decodes jpeg under configure with the writer of format into a file (output, when
// given, else a temporary one).
WriterRun write_image(const std::string& jpeg, OutputFormat format,
                      const DecodeSettings& configure = {}, std::FILE* output = nullptr) {
  WriterRun run;
  // On the heap, so that what changes after setjmp is not a local of this function. The pointer
  // itself does not change, so it is still valid after a jump.
  auto* state = new State();
  // Must come before jpeg_create_decompress, which reports its own errors through err and keeps
  // that pointer while it clears the rest of the object.
  state->cinfo.err = escaping_errors(&state->errors);
  keep_library_lines(&state->errors, &run.warnings);
  jpeg_create_decompress(&state->cinfo);
  install_addon_messages(&state->errors.pub);
  state->file = output ? output : std::tmpfile();
  // Zero on the first pass. An error in decode_into comes back here with another value and takes
  // the else branch, with the code and message still in state.
  if (setjmp(state->errors.escape) == 0) {
    decode_into(state, jpeg, format, configure);
    run.ok = true;
  } else {
    run.message = state->errors.message;
    run.error_code = state->errors.pub.msg_code;
  }
  // Frees the library's memory, the sink included, after success and failure alike. It has to
  // precede the delete, since cinfo is part of state.
  jpeg_destroy_decompress(&state->cinfo);
  // Only a temporary file is read back and closed; a stream from the caller stays open and remains
  // the caller's. The rewind also makes the switch from writing to reading valid.
  if (output == nullptr) {
    std::rewind(state->file);
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, state->file)) > 0;)
      run.file.append(buffer, got);
    std::fclose(state->file);
  }
  delete state;
  return run;
}

// What Pillow reads from a PNG file: its size, mode and pixels, a palette image's
// indexes looked up in its palette.
struct PngPixels {
  int width = 0, height = 0;
  std::string mode;
  std::vector<unsigned char> samples;
  std::string profile;
};

// The script prints its answer as words separated by white space: width, height, mode, then pixels
// and profile in hex. A missing profile is printed as a dash, since an empty word could not be
// read back with >>. Palette images are converted to RGB first, but the mode printed is the one
// the file had.
PngPixels decode_png(const std::string& path) {
  static const char* const kScript = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.load()
mode = im.mode
if mode == 'P':
    im = im.convert('RGB')
print(im.size[0], im.size[1], mode)
print(im.tobytes().hex())
print(im.info.get('icc_profile', b'').hex() or '-')
)";
  RunResult run = run_program(kSystemPython, {"-c", kScript, path});
  // An unreadable PNG file throws, which fails the calling test with the decoder's own error text.
  if (run.status != 0) throw std::runtime_error("Pillow refused the PNG file: " + run.err);
  std::istringstream lines(run.out);
  PngPixels pixels;
  std::string samples, profile;
  lines >> pixels.width >> pixels.height >> pixels.mode >> samples >> profile;
  pixels.samples = from_hex(samples);
  std::vector<unsigned char> profile_bytes = from_hex(profile == "-" ? "" : profile);
  pixels.profile.assign(profile_bytes.begin(), profile_bytes.end());
  return pixels;
}

bool png_decoder_available() {
  // Found out once per process, because each check starts an interpreter. The module is imported
  // as well, as Python may be there without Pillow.
  static const bool available =
      access(kSystemPython, X_OK) == 0 &&
      run_program(kSystemPython, {"-c", "import PIL.PngImagePlugin"}).status == 0;
  return available;
}

// GTEST_SKIP returns from the function it stands in, so this must be used directly in a test body
// and before any work that needs the decoder.
#define SKIP_WITHOUT_PNG_DECODER()                                                     \
  if (!png_decoder_available())                                                        \
  GTEST_SKIP() << "no independent PNG decoder: /usr/bin/python3 with Pillow "          \
                  "(python3-pil, installed by scripts/setup.sh) is missing"

// Gray samples repeated as RGB triples, as a palette of grays reads back.
std::vector<unsigned char> as_rgb(const std::vector<unsigned char>& gray) {
  std::vector<unsigned char> rgb;
  for (unsigned char v : gray) rgb.insert(rgb.end(), {v, v, v});
  return rgb;
}

TEST(PngOutput, PixelsAreThoseOfThePnmWriterUnderEverySetting) {
  SKIP_WITHOUT_PNG_DECODER();
  TempDir dir;
  for (const FixtureImage& image : colour_and_gray()) {
    const std::string jpeg = make_jpeg(image);
    for (const SettingsCase& c : settings_cases()) {
      std::string what = label(c.switches) + (image.components == 1 ? "(gray)" : "(colour)");
      SCOPED_TRACE(what);
      // The same JPEG bytes and settings go through both writers, so any difference in pixels
      // comes from the writing and not from the decoding.
      WriterRun png = write_image(jpeg, OutputFormat::Png, c.configure);
      WriterRun pnm = write_image(jpeg, OutputFormat::Pnm, c.configure);
      ASSERT_TRUE(png.ok) << png.message;
      ASSERT_TRUE(pnm.ok) << pnm.message;
      dir.write("a.png", png.file);
      PngPixels decoded = decode_png(dir.file("a.png"));
      DecodedImage expected = read_pnm(pnm.file);
      EXPECT_EQ(decoded.width, expected.width);
      EXPECT_EQ(decoded.height, expected.height);
      // A quantized gray image becomes a palette PNG, which reads back as RGB, while the PGM file
      // holds one sample a pixel. The expected side is therefore tripled: a gray 9 becomes 9, 9,
      // 9.
      bool quantized_gray = decoded.mode == "P" && expected.components == 1;
      EXPECT_TRUE(decoded.samples == (quantized_gray ? as_rgb(expected.samples) : expected.samples));
    }
  }
}

struct HeaderCase {
  const char* what;
  int components;  // of the JPEG file
  DecodeSettings configure;
  // As the PNG standard numbers them: 0 gray, 2 RGB, 3 palette.
  unsigned color_type;
  // Zero means that no PLTE chunk may appear.
  std::size_t palette_entries;
};

TEST(PngOutput, HeaderChunksForEachKindOfOutput) {
  using C = jpeg_decompress_struct&;
  const std::vector<unsigned char> five = {0, 0, 0, 255, 255, 255, 200, 30, 30, 30, 200, 30, 30, 30, 200};
  auto colours = [](int n) {
    // n is captured by value because the inner function is called after this one has returned.
    return [n](C c) { c.quantize_colors = TRUE, c.desired_number_of_colors = n; };
  };
  // A palette is expected whenever colours are quantized, for gray files too; otherwise the type
  // follows the output colour space, so a colour file decoded to gray has type 0.
  const std::vector<HeaderCase> cases = {
      {"colour", 3, {}, 2, 0},
      {"gray file", 1, {}, 0, 0},
      {"colour made gray", 3, [](C c) { c.out_color_space = JCS_GRAYSCALE; }, 0, 0},
      {"colour quantized to 10", 3, colours(10), 3, 10},
      {"colour mapped to 5", 3, [&](C c) { install_map(c, five); }, 3, 5},
      {"gray quantized to 4", 1, colours(4), 3, 4},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureImage image;
    image.width = 21;
    image.height = 13;
    image.components = c.components;
    // A one-component image has to be stored as grayscale.
    if (c.components == 1) image.jpeg_space = JCS_GRAYSCALE;
    const std::string jpeg = make_jpeg(image);
    WriterRun run = write_image(jpeg, OutputFormat::Png, c.configure);
    ASSERT_TRUE(run.ok) << run.message;
    std::vector<png_test::Chunk> chunks = png_test::chunks_of(run.file);
    ASSERT_FALSE(chunks.empty());
    ASSERT_EQ(chunks[0].type, "IHDR");
    // IHDR holds width at byte 0, height at 4, bit depth at 8, colour type at 9 and interlacing at
    // 12.
    const std::string& ihdr = chunks[0].data;
    EXPECT_EQ(png_test::be32(ihdr, 0), 21u);
    EXPECT_EQ(png_test::be32(ihdr, 4), 13u);
    EXPECT_EQ(byte_at(ihdr, 8), 8u) << "bit depth";
    EXPECT_EQ(byte_at(ihdr, 9), c.color_type);
    EXPECT_EQ(byte_at(ihdr, 12), 0u) << "not interlaced";
    std::string types;
    for (const png_test::Chunk& chunk : chunks) {
      // Lists each type once, in order of first appearance, so the number of IDAT chunks does not
      // matter.
      if (types.find(chunk.type) == std::string::npos) types += chunk.type + " ";
      if (chunk.type == "PLTE") {
        // Three bytes an entry: 10 colours make exactly 30 bytes, with no padding up to a power of
        // two.
        EXPECT_EQ(chunk.data.size(), 3 * c.palette_entries);
      }
    }
    EXPECT_EQ(types, c.palette_entries ? "IHDR PLTE IDAT IEND " : "IHDR IDAT IEND ");
    EXPECT_EQ(run.file.substr(0, 8), png_test::kSignature);
    EXPECT_EQ(png_test::assemble(chunks), run.file) << "every checksum right";
  }
}

// A profile of n bytes whose header names colour space space.
std::string icc_profile(std::size_t n, const char* space) {
  std::string profile(n, '\0');
  // The i / 300 term shifts the pattern every 300 bytes, so the parts of a long profile differ and
  // a wrong order shows in the comparison.
  for (std::size_t i = 0; i < n; ++i) profile[i] = static_cast<char>((i * 7 + i / 300) & 0xFF);
  // An ICC header names its colour space in the four bytes at offset 16, so n must be at least 20
  // and space four characters long, as in "RGB " with its blank.
  profile.replace(16, 4, space);
  return profile;
}

// APP2 markers of profile cut at 65519 bytes, numbered 1 to count, in the order given.
std::vector<std::pair<int, std::string>> icc_markers(const std::string& profile,
                                                     std::vector<int> order = {}) {
  // Rounds up: 150000 bytes give 215518 / 65519 = 3 markers and 600 bytes give 1. A marker holds
  // at most 65533 bytes of data, and the 14 bytes of name, number and count leave 65519 for the
  // profile.
  int count = static_cast<int>((profile.size() + 65518) / 65519);
  if (order.empty())
    for (int n = 1; n <= count; ++n) order.push_back(n);
  std::vector<std::pair<int, std::string>> markers;
  for (int n : order) {
    // The length of 12 includes the zero byte that ends the name. The number then lies at byte 12
    // and the count at byte 13, where the damaged sets below change them.
    std::string data("ICC_PROFILE\0", 12);
    data += static_cast<char>(n);
    data += static_cast<char>(count);
    // Number 4 of a three-part profile would start at 196557, past the end, where substr throws.
    // The limit turns it into an empty part instead.
    data += profile.substr(std::min((n - 1) * std::size_t{65519}, profile.size()), 65519);
    markers.push_back({JPEG_APP0 + 2, data});
  }
  return markers;
}

std::string iccp_profile_of(const WriterRun& run, const TempDir& dir) {
  dir.write("p.png", run.file);
  return decode_png(dir.file("p.png")).profile;
}

TEST(PngOutput, TheColourProfileBecomesAnIccpChunkWhereItFits) {
  SKIP_WITHOUT_PNG_DECODER();
  using C = jpeg_decompress_struct&;
  // The long profile needs three markers, the short one fits in a single marker.
  const std::string rgb = icc_profile(150000, "RGB "), gray = icc_profile(600, "GRAY");
  struct Case {
    const char* what;
    int components;
    std::vector<std::pair<int, std::string>> markers;
    DecodeSettings configure;
    std::string profile;  // expected in the PNG file
  };
  // A profile is kept only where its colour space suits the PNG: RGB for colour and palette
  // output, GRAY for gray output. Decoding colour to gray, or quantizing gray to a palette,
  // therefore drops it.
  const Case cases[] = {
      {"colour, three markers", 3, icc_markers(rgb), {}, rgb},
      {"colour, markers out of order", 3, icc_markers(rgb, {3, 1, 2}), {}, rgb},
      {"gray", 1, icc_markers(gray), {}, gray},
      {"colour quantized", 3, icc_markers(rgb), [](C c) { c.quantize_colors = TRUE; }, rgb},
      {"colour decoded to gray", 3, icc_markers(rgb), [](C c) { c.out_color_space = JCS_GRAYSCALE; },
       ""},
      {"gray quantized to a palette", 1, icc_markers(gray), [](C c) { c.quantize_colors = TRUE; }, ""},
      {"no profile", 3, {}, {}, ""},
      {"other APP2 data", 3, {{JPEG_APP0 + 2, "FPXR\0stuff"}}, {}, ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureImage image;
    image.components = c.components;
    if (c.components == 1) image.jpeg_space = JCS_GRAYSCALE;
    image.markers = c.markers;
    WriterRun run = write_image(make_jpeg(image), OutputFormat::Png, c.configure);
    ASSERT_TRUE(run.ok) << run.message;
    // Leaving out a profile that does not suit the output is silent; the warning is for damaged
    // sets.
    EXPECT_EQ(run.warnings, "");
    EXPECT_TRUE(iccp_profile_of(run, dir) == c.profile);
  }
}

TEST(PngOutput, AnIncompleteSetOfProfileMarkersIsLeftOutWithAWarning) {
  SKIP_WITHOUT_PNG_DECODER();
  const std::string rgb = icc_profile(150000, "RGB ");
  std::vector<std::pair<int, std::string>> zero_number = icc_markers(rgb);
  // Part numbers start at 1, so 0 is out of range.
  zero_number[1].second[12] = 0;
  std::vector<std::pair<int, std::string>> other_count = icc_markers(rgb);
  // The third marker claims four parts while the others claim three.
  other_count[2].second[13] = 4;
  // In turn: part 2 missing, part 2 given twice, a number of 0, counts that disagree, and a number
  // above the count.
  const std::vector<std::pair<int, std::string>> sets[] = {
      icc_markers(rgb, {1, 3}), icc_markers(rgb, {1, 2, 2, 3}), zero_number, other_count,
      icc_markers(rgb, {1, 2, 3, 4})};
  TempDir dir;
  for (const auto& markers : sets) {
    FixtureImage image;
    image.markers = markers;
    WriterRun run = write_image(make_jpeg(image), OutputFormat::Png);
    ASSERT_TRUE(run.ok) << run.message;
    // Compared in full, so a damaged set brings exactly one warning line. The image itself is
    // still written.
    EXPECT_EQ(run.warnings, "Ignoring a damaged ICC profile\n");
    EXPECT_EQ(iccp_profile_of(run, dir), "");
  }
}

struct DensityCase {
  // 1 for dots per inch, 2 for dots per centimetre, 0 when x and y are only an aspect ratio.
  int unit;
  unsigned x, y;
  bool written;
  std::uint32_t x_per_metre, y_per_metre;
};

// Dots per inch and per centimetre become pixels per metre; an aspect ratio alone
// or a zero density writes nothing.
TEST(PngOutput, TheDensityBecomesAPhysChunk) {
  // Inches are divided by 0.0254 and rounded to the nearest: 72 gives 2834.6 and so 2835, 150
  // gives 5905.5 and so 5906, 1 gives 39. Centimetres are multiplied by 100. One zero value is
  // enough to leave out the chunk, as the last case shows.
  const DensityCase cases[] = {
      {1, 72, 72, true, 2835, 2835},       {1, 300, 150, true, 11811, 5906},
      {1, 65535, 1, true, 2580118, 39},    {2, 28, 39, true, 2800, 3900},
      {2, 65535, 65535, true, 6553500, 6553500},
      {0, 1, 1, false, 0, 0},              {0, 3, 2, false, 0, 0},
      {1, 0, 72, false, 0, 0},
  };
  const std::string jpeg = make_jpeg(FixtureImage{});
  for (const DensityCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << c.unit << " " << c.x << "x" << c.y);
    WriterRun run = write_image(with_density(jpeg, c.unit, c.x, c.y), OutputFormat::Png);
    ASSERT_TRUE(run.ok) << run.message;
    bool found = false;
    for (const png_test::Chunk& chunk : png_test::chunks_of(run.file)) {
      if (chunk.type != "pHYs") continue;
      found = true;
      // Two four-byte densities and one unit byte. The size is asserted first because the reads
      // below rely on it.
      ASSERT_EQ(chunk.data.size(), 9u);
      EXPECT_EQ(png_test::be32(chunk.data, 0), c.x_per_metre);
      EXPECT_EQ(png_test::be32(chunk.data, 4), c.y_per_metre);
      EXPECT_EQ(byte_at(chunk.data, 8), 1u) << "per metre";
    }
    // Checked after the loop, so that a chunk missing where one is due fails as well as one too
    // many.
    EXPECT_EQ(found, c.written);
  }
}

// No whole-image buffer: when half the rows are decoded, their share of the file is
// already written.
TEST(PngOutput, RowsReachTheFileAsTheyAreDecoded) {
  FixtureImage image;
  image.width = image.height = 600;
  const std::string jpeg = make_jpeg(image);
  jpeg_decompress_struct cinfo;
  // With the library's standard handler an error ends the process; nothing is expected to fail
  // here, so no jump is set up.
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  install_addon_messages(&jerr);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()),
               static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Runs the steps by hand in place of decode_rows, since the stream has to be looked at between
  // two rows.
  ImageSink* sink = create_output_sink(&cinfo, OutputFormat::Png);
  std::FILE* file = std::tmpfile();  // the sink goes with the image pool
  sink->file = file;
  jpeg_start_decompress(&cinfo);
  (*sink->start)(&cinfo, sink);
  long at_half = 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    // Row 300 of 600. If a read stepped over that row, at_half would stay 0 and the test would
    // fail.
    if (cinfo.output_scanline == cinfo.output_height / 2) {
      std::fflush(file);
      // ftell counts what the stream has been given, so rows still held inside the writer do not
      // count.
      at_half = std::ftell(file);
    }
    // The number of rows actually decoded goes on to put_rows; it may be less than the buffer's
    // height.
    JDIMENSION rows = jpeg_read_scanlines(&cinfo, sink->row_buffer, sink->row_buffer_height);
    (*sink->put_rows)(&cinfo, sink, rows);
  }
  (*sink->finish)(&cinfo, sink);
  jpeg_finish_decompress(&cinfo);
  // Measured after finish has written the end of the file and before the stream is closed.
  long whole = std::ftell(file);
  std::fclose(file);
  jpeg_destroy_decompress(&cinfo);
  // A third rather than a half allows for data the compressor still holds and for rows that pack
  // unevenly.
  EXPECT_GT(at_half, whole / 3) << at_half << " of " << whole << " bytes";
}

TEST(PngOutput, CmykIsRefused) {
  // The JPEG has four components, and PNG has no colour type for CMYK.
  WriterRun run = write_image(make_cmyk_jpeg(), OutputFormat::Png);
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.error_code, PngOutputColorSpace);
  EXPECT_EQ(run.message, "PNG output must be grayscale or RGB");
}

TEST(PngOutput, AFullDiskEndsTheRunWithTheWriteError) {
  // Writes to this Linux device fail as on a full disk. Elsewhere the test is skipped.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  FixtureImage image;
  image.width = image.height = 300;
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  // Passed as the caller's stream, so write_image neither reads it back nor closes it.
  WriterRun run = write_image(make_jpeg(image), OutputFormat::Png, {}, full);
  std::fclose(full);
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.error_code, JERR_FILE_WRITE);
}

TEST(PngOutput, OutputNamesEndInPng) { EXPECT_STREQ(output_extension(OutputFormat::Png), ".png"); }

// Through the program: -png writes name.png with the pixels -pnm writes, and only
// the whole word selects it (every shorter form is -pnm's).
TEST(PngOutput, TheSwitchWritesThePixelsOfPnmOutput) {
  SKIP_WITHOUT_PNG_DECODER();
  TempDir dir;
  dir.write("a.jpg", make_jpeg(FixtureImage{}));
  // Capitals show that case does not matter. Both runs share the folder, and the different
  // extensions keep their outputs apart.
  RunResult png = run_in(dir, kSpoolex, {"-PNG", "a.jpg"});
  RunResult pnm = run_in(dir, kSpoolex, {"-pn", "a.jpg"});
  ASSERT_EQ(png.status, 0) << png.err;
  ASSERT_EQ(pnm.status, 0) << pnm.err;
  // Also shows that each run wrote its one output file and left nothing else behind.
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.jpg", "a.png", "a.ppm"}));
  PngPixels decoded = decode_png(dir.file("a.png"));
  DecodedImage expected = read_pnm(dir.read("a.ppm"));
  EXPECT_EQ(decoded.width, expected.width);
  EXPECT_EQ(decoded.height, expected.height);
  EXPECT_TRUE(decoded.samples == expected.samples);
}

}  // namespace
