// Helpers for the decompressor's tests: the program's texts, reference decodes through
// the library under given settings, and a reader for the PPM/PGM files spoolex writes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/jpeg.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/run_program.h"

namespace decompressor_test {

inline const std::string kSpoolex = PROGRAM_SPOOLEX;
inline const std::string kPause = "                      --- press any key ---\n";

// The pixels the library delivers for jpeg after configure has set the decoding
// parameters over the header's defaults; colour indexes are looked up in the map the
// library used, so the samples are what a PPM/PGM file of the output holds.
inline DecodedImage library_decode(const std::string& jpeg, const DecodeSettings& configure = {}) {
  DecodedImage image = decode_jpeg(jpeg, configure);
  if (!image.quantized) return image;
  DecodedImage looked_up;
  looked_up.width = image.width;
  looked_up.height = image.height;
  looked_up.components = image.map_components;
  looked_up.samples.reserve(image.samples.size() * image.map_components);
  for (unsigned char index : image.samples) {
    for (int c = 0; c < image.map_components; ++c) {
      looked_up.samples.push_back(image.colormap[c][index]);
    }
  }
  return looked_up;
}

// A binary P5/P6 file with maximum 255, as spoolex writes it (one blank or line feed
// after each header number).
inline DecodedImage read_pnm(const std::string& bytes) {
  DecodedImage image;
  int max_value = 0;
  int consumed = 0;
  char kind = 0;
  if (std::sscanf(bytes.c_str(), "P%c %d %d %d%n", &kind, &image.width, &image.height,
                  &max_value, &consumed) != 4 ||
      (kind != '5' && kind != '6') || max_value != 255) {
    throw std::runtime_error("not a P5/P6 file");
  }
  image.components = kind == '5' ? 1 : 3;
  std::size_t size = static_cast<std::size_t>(image.width) * image.height * image.components;
  std::size_t start = static_cast<std::size_t>(consumed) + 1;
  if (bytes.size() != start + size) throw std::runtime_error("wrong pixel data length");
  image.samples.assign(bytes.begin() + static_cast<long>(start), bytes.end());
  return image;
}

// A small CMYK JPEG file, which no writer of the decompressor can store.
inline std::string make_cmyk_jpeg() {
  FixtureImage image;
  image.width = image.height = 8;
  image.components = 4;
  image.h_samp = image.v_samp = 1;
  image.quality = 75;
  return make_jpeg(image);
}

// A GIF file start whose global colour table holds colours (R, G, B triples), padded
// with repeats of the last colour to 2 << (flags & 7) entries.
inline std::string gif_map(const std::vector<unsigned char>& colours, int flags,
                           const char* version = "87a") {
  std::string bytes = std::string("GIF") + version;
  bytes += std::string("\x10\x00\x10\x00", 4);
  bytes += static_cast<char>(flags);
  bytes += std::string("\x00\x00", 2);
  std::size_t entries = std::size_t{2} << (flags & 7);
  for (std::size_t i = 0; i < entries * 3; ++i) {
    std::size_t from = i < colours.size() ? i : colours.size() - 3 + i % 3;
    bytes += static_cast<char>(colours[from]);
  }
  return bytes + ";";
}

}  // namespace decompressor_test
