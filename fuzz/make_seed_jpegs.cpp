// Writes the seed inputs of the orvex_transcode target into a folder: small JPEG
// files of every colour space, sampling and coding the library writes, each behind
// the two switch bytes of every transform kind.
//   make_seed_jpegs FOLDER
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/jpeg_maker.h"

namespace {

struct Sampling {
  int h, v;
};

struct SeedImage {
  const char* name;
  int width, height;
  int components;  // 1 (gray), 3 (RGB) or 4 (CMYK) samples per pixel
  J_COLOR_SPACE jpeg_space;
  Sampling first, others;
  bool progressive;
  unsigned int restart_blocks;
  bool arithmetic;
  bool markers;  // comments and application markers of every kind the copy modes sort
};

constexpr SeedImage kImages[] = {
    {"gray", 16, 16, 1, JCS_GRAYSCALE, {1, 1}, {1, 1}, false, 0, false, false},
    {"gray_odd_progressive", 37, 23, 1, JCS_GRAYSCALE, {1, 1}, {1, 1}, true, 0, false, true},
    {"ycc420", 32, 32, 3, JCS_YCbCr, {2, 2}, {1, 1}, false, 0, false, false},
    {"ycc420_odd_markers", 33, 17, 3, JCS_YCbCr, {2, 2}, {1, 1}, false, 0, false, true},
    {"ycc422_restart", 40, 24, 3, JCS_YCbCr, {2, 1}, {1, 1}, false, 2, false, false},
    {"ycc440", 24, 40, 3, JCS_YCbCr, {1, 2}, {1, 1}, false, 0, false, false},
    {"ycc444", 17, 9, 3, JCS_YCbCr, {1, 1}, {1, 1}, false, 0, false, false},
    {"ycc411", 64, 16, 3, JCS_YCbCr, {4, 1}, {1, 1}, false, 0, false, false},
    {"ycc_4x2", 48, 24, 3, JCS_YCbCr, {4, 2}, {1, 1}, true, 0, false, false},
    {"ycc_coarse_luma", 16, 16, 3, JCS_YCbCr, {1, 1}, {2, 2}, false, 0, false, false},
    {"ycc_one_pixel", 1, 1, 3, JCS_YCbCr, {2, 2}, {1, 1}, false, 0, false, false},
    {"ycc_tall_progressive", 8, 100, 3, JCS_YCbCr, {2, 2}, {1, 1}, true, 1, false, false},
    {"ycc_arithmetic", 16, 16, 3, JCS_YCbCr, {2, 2}, {1, 1}, false, 0, true, false},
    {"rgb", 16, 16, 3, JCS_RGB, {1, 1}, {1, 1}, false, 0, false, true},
    {"cmyk", 16, 16, 4, JCS_CMYK, {1, 1}, {1, 1}, false, 0, false, true},
    {"ycck", 24, 24, 4, JCS_YCCK, {2, 2}, {1, 1}, false, 0, false, false},
};

// A comment, an EXIF block, a JFXX extension, an APP0 too short to be anything, an
// APP14 that is not Adobe's and an empty comment.
const std::vector<std::pair<int, std::string>> kSeedMarkers = {
    {JPEG_COM, "seed comment"},
    {JPEG_APP0 + 1, std::string("Exif\0\0MM\0\x2A", 10)},
    {JPEG_APP0, std::string("JFXX\0\x13", 6)},
    {JPEG_APP0, "JFI"},
    {JPEG_APP0 + 14, "NotAdobe"},
    {JPEG_COM, ""},
};

std::string make_seed_jpeg(const SeedImage& seed) {
  FixtureImage image;
  image.width = seed.width;
  image.height = seed.height;
  image.components = seed.components;
  image.jpeg_space = seed.jpeg_space;
  image.h_samp = seed.first.h;
  image.v_samp = seed.first.v;
  image.others_h_samp = seed.others.h;
  image.others_v_samp = seed.others.v;
  image.quality = 85;
  image.progressive = seed.progressive;
  image.restart_blocks = seed.restart_blocks;
  image.arithmetic = seed.arithmetic;
  if (seed.markers) image.markers = kSeedMarkers;
  return make_jpeg(image);
}

// Every kind once per image, with the other switches varied along.
void write_seeds(const std::string& folder, const SeedImage& image) {
  const std::string jpeg = make_seed_jpeg(image);
  for (int kind = 0; kind < 8; ++kind) {
    unsigned char first = static_cast<unsigned char>(kind | ((kind & 1) << 3) |
                                                     ((kind == 2 || kind == 5) << 4) |
                                                     ((kind % 4) << 5) | ((kind == 6) << 7));
    unsigned char second = static_cast<unsigned char>(kind == 4 ? 7 : kind == 6 ? 8 : kind & 3);
    std::string path = folder + "/" + image.name + "_" + std::to_string(kind);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      std::perror(path.c_str());
      std::exit(1);
    }
    std::fputc(first, file);
    std::fputc(second, file);
    std::fwrite(jpeg.data(), 1, jpeg.size(), file);
    if (std::fclose(file) != 0) {
      std::perror(path.c_str());
      std::exit(1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 1;
  }
  for (const SeedImage& image : kImages) write_seeds(argv[1], image);
  return 0;
}
