// Writes the seed inputs of the orvex_transcode target into a folder: small JPEG
// files of every colour space, sampling and coding the library writes, each behind
// the two switch bytes of every transform kind.
//   make_seed_jpegs FOLDER
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/jpeg.h"

namespace {

struct Sampling {
  int h, v;
};

struct SeedImage {
  const char* name;
  int width, height;
  J_COLOR_SPACE in_space;  // JCS_GRAYSCALE, JCS_RGB or JCS_CMYK
  J_COLOR_SPACE jpeg_space;
  Sampling first, others;
  bool progressive;
  unsigned int restart_blocks;
  bool arithmetic;
  bool markers;  // comments and application markers of every kind the copy modes sort
};

constexpr SeedImage kImages[] = {
    {"gray", 16, 16, JCS_GRAYSCALE, JCS_GRAYSCALE, {1, 1}, {1, 1}, false, 0, false, false},
    {"gray_odd_progressive", 37, 23, JCS_GRAYSCALE, JCS_GRAYSCALE, {1, 1}, {1, 1}, true, 0, false,
     true},
    {"ycc420", 32, 32, JCS_RGB, JCS_YCbCr, {2, 2}, {1, 1}, false, 0, false, false},
    {"ycc420_odd_markers", 33, 17, JCS_RGB, JCS_YCbCr, {2, 2}, {1, 1}, false, 0, false, true},
    {"ycc422_restart", 40, 24, JCS_RGB, JCS_YCbCr, {2, 1}, {1, 1}, false, 2, false, false},
    {"ycc440", 24, 40, JCS_RGB, JCS_YCbCr, {1, 2}, {1, 1}, false, 0, false, false},
    {"ycc444", 17, 9, JCS_RGB, JCS_YCbCr, {1, 1}, {1, 1}, false, 0, false, false},
    {"ycc411", 64, 16, JCS_RGB, JCS_YCbCr, {4, 1}, {1, 1}, false, 0, false, false},
    {"ycc_4x2", 48, 24, JCS_RGB, JCS_YCbCr, {4, 2}, {1, 1}, true, 0, false, false},
    {"ycc_coarse_luma", 16, 16, JCS_RGB, JCS_YCbCr, {1, 1}, {2, 2}, false, 0, false, false},
    {"ycc_one_pixel", 1, 1, JCS_RGB, JCS_YCbCr, {2, 2}, {1, 1}, false, 0, false, false},
    {"ycc_tall_progressive", 8, 100, JCS_RGB, JCS_YCbCr, {2, 2}, {1, 1}, true, 1, false, false},
    {"ycc_arithmetic", 16, 16, JCS_RGB, JCS_YCbCr, {2, 2}, {1, 1}, false, 0, true, false},
    {"rgb", 16, 16, JCS_RGB, JCS_RGB, {1, 1}, {1, 1}, false, 0, false, true},
    {"cmyk", 16, 16, JCS_CMYK, JCS_CMYK, {1, 1}, {1, 1}, false, 0, false, true},
    {"ycck", 24, 24, JCS_CMYK, JCS_YCCK, {2, 2}, {1, 1}, false, 0, false, false},
};

int components_of(J_COLOR_SPACE space) {
  return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

// Smooth ramps with a little texture: some coefficients in every block.
JSAMPLE sample(int x, int y, int c) {
  return static_cast<JSAMPLE>((x * 7 + y * 5 + c * 50 + ((x ^ y) & 3) * 9) & 0xFF);
}

void write_markers(j_compress_ptr cinfo) {
  const std::string comment = "seed comment";
  jpeg_write_marker(cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                    comment.size());
  const JOCTET exif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42};
  jpeg_write_marker(cinfo, JPEG_APP0 + 1, exif, sizeof exif);
  const JOCTET jfxx[] = {'J', 'F', 'X', 'X', 0, 0x13};
  jpeg_write_marker(cinfo, JPEG_APP0, jfxx, sizeof jfxx);
  const JOCTET short_app0[] = {'J', 'F', 'I'};
  jpeg_write_marker(cinfo, JPEG_APP0, short_app0, sizeof short_app0);
  const JOCTET other_app14[] = {'N', 'o', 't', 'A', 'd', 'o', 'b', 'e'};
  jpeg_write_marker(cinfo, JPEG_APP0 + 14, other_app14, sizeof other_app14);
  jpeg_write_marker(cinfo, JPEG_COM, nullptr, 0);
}

std::vector<unsigned char> make_jpeg(const SeedImage& image) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  int components = components_of(image.in_space);
  cinfo.image_width = image.width;
  cinfo.image_height = image.height;
  cinfo.input_components = components;
  cinfo.in_color_space = image.in_space;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, image.jpeg_space);
  for (int ci = 0; ci < cinfo.num_components; ++ci) {
    const Sampling& s = ci == 0 ? image.first : image.others;
    cinfo.comp_info[ci].h_samp_factor = s.h;
    cinfo.comp_info[ci].v_samp_factor = s.v;
  }
  jpeg_set_quality(&cinfo, 85, TRUE);
  if (image.progressive) jpeg_simple_progression(&cinfo);
  cinfo.restart_interval = image.restart_blocks;
  cinfo.arith_code = image.arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  if (image.markers) write_markers(&cinfo);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(image.width) * components);
  JSAMPROW rows[1] = {row.data()};
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < image.width; ++x) {
      for (int c = 0; c < components; ++c) row[x * components + c] = sample(x, y, c);
    }
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<unsigned char> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return bytes;
}

// Every kind once per image, with the other switches varied along.
void write_seeds(const std::string& folder, const SeedImage& image) {
  std::vector<unsigned char> jpeg = make_jpeg(image);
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
