// Helpers for the writer tests: JPEG files of chosen pixels and header fields,
// little-endian fields, colour maps and decoding settings with the switches that ask
// for them, and an independent GIF decoder (Pillow).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "decompressor_test_support.h"
#include "tests/support/jpeg_markers.h"

namespace writer_test {

// A JPEG file of exactly these pixels (components 1 or 3), without chroma
// subsampling, so that small images with hard edges survive the coding closely.
inline std::string jpeg_of_pixels(int width, int height, int components,
                                  std::vector<unsigned char> pixels) {
  FixtureImage image;
  image.width = width;
  image.height = height;
  image.components = components;
  image.h_samp = image.v_samp = 1;
  image.quality = 100;
  image.pixels = std::move(pixels);
  return make_jpeg(image);
}

// A format switch of spoolex, and the name it gives the output of a.jpg.
struct SpoolexOutput {
  const char* format_switch;
  const char* output;
};

constexpr SpoolexOutput kGifOutput = {"-gif", "a.gif"};
constexpr SpoolexOutput kPnmOutput = {"-pnm", "a.ppm"};
constexpr SpoolexOutput kTargaOutput = {"-targa", "a.tga"};

// Runs spoolex in dir on a.jpg with switches, then format's switch; returns the output.
inline std::string write_output(const TempDir& dir, const SpoolexOutput& format,
                                std::vector<std::string> switches = {}) {
  switches.insert(switches.end(), {format.format_switch, "a.jpg"});
  RunResult run = run_in(dir, decompressor_test::kSpoolex, switches, RunOptions().keys("y"));
  if (run.status != 0) throw std::runtime_error("spoolex failed: " + run.err);
  return dir.read(format.output);
}

// The JFIF marker's density fields set to unit, x and y.
inline std::string with_density(std::string jpeg, int unit, unsigned x, unsigned y) {
  std::size_t app0 = offset_of(jpeg, 0xE0);
  if (jpeg.compare(app0 + 4, 5, std::string("JFIF\0", 5)) != 0)
    throw std::runtime_error("no JFIF marker");
  jpeg[app0 + 11] = static_cast<char>(unit);
  put_be16(jpeg, app0 + 12, x);
  put_be16(jpeg, app0 + 14, y);
  return jpeg;
}

inline unsigned le16(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes.at(at)) |
         static_cast<unsigned char>(bytes.at(at + 1)) << 8;
}

inline std::uint32_t le32(const std::string& bytes, std::size_t at) {
  return le16(bytes, at) | static_cast<std::uint32_t>(le16(bytes, at + 2)) << 16;
}

inline unsigned byte_at(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes.at(at));
}

// Ten colours for -map files; a reference decode installs them itself.
inline const std::vector<unsigned char> kMapColours = {
    0,   0,   0,   255, 255, 255, 200, 30,  30,  30, 200, 30,  30,  30,  200,
    220, 220, 40,  40,  200, 200, 128, 128, 128, 90, 60,  20,  250, 140, 180};

// What -map does with a file of these colours (R, G, B triples, all distinct).
inline void install_map(jpeg_decompress_struct& cinfo, const std::vector<unsigned char>& colours) {
  cinfo.colormap = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                              JPOOL_IMAGE, 256, 3);
  int count = static_cast<int>(colours.size() / 3);
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) cinfo.colormap[c][i] = colours[i * 3 + c];
  }
  cinfo.actual_number_of_colors = count;
  cinfo.quantize_colors = TRUE;
}

inline void use_map_colours(jpeg_decompress_struct& cinfo) { install_map(cinfo, kMapColours); }

// The map file the -map cases name, for writing into the test's folder.
inline std::string map_file() { return decompressor_test::gif_map(kMapColours, 0x83); }

// Decoding switches and the same settings made on a decompression object.
struct SettingsCase {
  std::vector<std::string> switches;
  DecodeSettings configure;
};

// What -colors n asks of the library.
inline void quantize_to(jpeg_decompress_struct& cinfo, int n) {
  cinfo.quantize_colors = TRUE;
  cinfo.desired_number_of_colors = n;
}

inline std::vector<SettingsCase> settings_cases() {
  using C = jpeg_decompress_struct&;
  return {
      {{}, {}},
      {{"-scale", "1/2"}, [](C c) { c.scale_num = 1, c.scale_denom = 2; }},
      {{"-scale", "1/8"}, [](C c) { c.scale_num = 1, c.scale_denom = 8; }},
      {{"-grayscale"}, [](C c) { c.out_color_space = JCS_GRAYSCALE; }},
      {{"-colors", "10"}, [](C c) { quantize_to(c, 10); }},
      {{"-grayscale", "-colors", "2"},
       [](C c) { c.out_color_space = JCS_GRAYSCALE, quantize_to(c, 2); }},
      {{"-grayscale", "-colors", "3"},
       [](C c) { c.out_color_space = JCS_GRAYSCALE, quantize_to(c, 3); }},
      {{"-colors", "16", "-dither", "none"},
       [](C c) { quantize_to(c, 16), c.dither_mode = JDITHER_NONE; }},
      {{"-colors", "16", "-onepass", "-dither", "ordered"},
       [](C c) {
         quantize_to(c, 16), c.two_pass_quantize = FALSE, c.dither_mode = JDITHER_ORDERED;
       }},
      {{"-grayscale", "-colors", "4"},
       [](C c) { c.out_color_space = JCS_GRAYSCALE, quantize_to(c, 4); }},
      {{"-fast"},
       [](C c) {
         c.two_pass_quantize = FALSE, c.dither_mode = JDITHER_ORDERED;
         c.desired_number_of_colors = 216, c.dct_method = JDCT_IFAST;
         c.do_fancy_upsampling = FALSE;
       }},
      {{"-nosmooth"}, [](C c) { c.do_fancy_upsampling = FALSE; }},
      {{"-dct", "float"}, [](C c) { c.dct_method = JDCT_FLOAT; }},
      {{"-map", "map.gif"}, use_map_colours},
      {{"-map", "map.gif", "-dither", "none"},
       [](C c) { use_map_colours(c), c.dither_mode = JDITHER_NONE; }},
  };
}

inline std::string label(const std::vector<std::string>& switches) {
  std::string text;
  for (const std::string& s : switches) text += s + " ";
  return text;
}

// A colour image whose rows need padding in BMP files, and its grayscale twin.
inline std::vector<FixtureImage> colour_and_gray() {
  FixtureImage colour;
  colour.width = 45;
  colour.height = 38;
  FixtureImage gray = colour;
  gray.components = 1;
  gray.jpeg_space = JCS_GRAYSCALE;
  gray.h_samp = gray.v_samp = 1;
  return {colour, gray};
}

// Writes each of colour_and_gray() to dir as a.jpg and calls check(jpeg, c, what) for
// every settings case c; what names the two in messages.
template <typename Check>
void for_each_image_and_case(const TempDir& dir, const std::vector<SettingsCase>& cases,
                             Check check) {
  for (const FixtureImage& image : colour_and_gray()) {
    const std::string jpeg = make_jpeg(image);
    dir.write("a.jpg", jpeg);
    for (const SettingsCase& c : cases) {
      check(jpeg, c, label(c.switches) + (image.components == 1 ? "(gray)" : "(colour)"));
    }
  }
}

// Pillow, through the system's own interpreter (a pyenv interpreter earlier on the
// path would not see Debian's python3-pil).
inline const char* const kSystemPython = "/usr/bin/python3";

inline bool gif_decoder_available() {
  static const bool available =
      access(kSystemPython, X_OK) == 0 &&
      run_program(kSystemPython, {"-c", "import PIL.GifImagePlugin"}).status == 0;
  return available;
}

#define SKIP_WITHOUT_GIF_DECODER()                                                      \
  if (!writer_test::gif_decoder_available())                                            \
  GTEST_SKIP() << "no independent GIF decoder: /usr/bin/python3 with Pillow "           \
                  "(python3-pil, installed by scripts/setup.sh) is missing"

// What an independent decoder sees in a GIF file: its size, its global colour table
// (R, G, B per entry) and the colour index of every pixel, rows top first.
struct GifPicture {
  int width = 0, height = 0;
  std::vector<unsigned char> palette;
  std::vector<unsigned char> indexes;
};

inline std::vector<unsigned char> from_hex(const std::string& hex) {
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Pillow reports a table that is exactly the 256-step gray ramp as a plain gray
// image without a palette; the ramp is put back here.
inline GifPicture decode_gif(const std::string& path) {
  static const char* const kScript = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.load()
if im.mode == 'L':
    palette = bytes(v for i in range(256) for v in (i, i, i))
elif im.mode == 'P':
    palette = bytes(im.getpalette())
else:
    sys.exit('unexpected mode ' + im.mode)
print(im.size[0], im.size[1])
print(palette.hex())
print(im.tobytes().hex())
)";
  RunResult run = run_program(kSystemPython, {"-c", kScript, path});
  if (run.status != 0) throw std::runtime_error("the GIF decoder refused the file: " + run.err);
  std::istringstream lines(run.out);
  GifPicture picture;
  std::string palette, indexes;
  lines >> picture.width >> picture.height >> palette >> indexes;
  picture.palette = from_hex(palette);
  picture.indexes = from_hex(indexes);
  return picture;
}

}  // namespace writer_test
