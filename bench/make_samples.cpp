// Writes a few sample JPEG files into a folder through the library's compression
// API: colour and grayscale, landscape and portrait, with comment and EXIF-like
// markers, so the demo and benchmarks have inputs of known make.
#include <cstdio>
#include <string>
#include <vector>

#include "codec/jpeg.h"

namespace {

// The program goes through a fixed table of images and stops with status 1 at the first one it
// can't write. For each entry it opens the file, sets up a compressor, writes the markers and then
// feeds in computed pixels one row at a time, so no whole image is held in memory. The pixels come
// from a formula on position and channel alone.
struct Sample {
  const char* name;
  int width, height, components;
  bool progressive;
  const char* comment;
  bool exif;
};

constexpr Sample kSamples[] = {
    {"landscape.jpg", 640, 480, 3, false, "sample: landscape, 4:2:0", true},
    {"portrait.jpg", 360, 500, 3, true, "sample: portrait, progressive", false},
    {"gray.jpg", 301, 199, 1, false, "sample: grayscale, odd size", false},
};

// Smooth gradients with rings: enough detail for the coder to have work to do.
unsigned char sample_value(int x, int y, int c) {
  int rings = ((x - 200) * (x - 200) + (y - 150) * (y - 150)) / 97;
  // The mask wraps the sum into a byte, which gives bands instead of a clipped area. At x 210, y
  // 150, channel 0: rings is 100 / 97 = 1, the sum 420 + 450 + 5 = 875, the sample 107.
  return static_cast<unsigned char>((x * (2 + c) + y * (3 - c) + rings * 5 + c * 60) & 0xFF);
}

// Must run after jpeg_start_compress and before the first scanline; the library refuses markers at
// other times.
void write_markers(j_compress_ptr cinfo, const Sample& sample) {
  std::string comment = sample.comment;
  jpeg_write_marker(cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()),
                    static_cast<unsigned>(comment.size()));
  if (!sample.exif) return;
  static const unsigned char kExif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8};
  jpeg_write_marker(cinfo, JPEG_APP0 + 1, kExif, sizeof kExif);
}

bool write_sample(const std::string& folder, const Sample& sample) {
  std::string path = folder + "/" + sample.name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "make_samples: can't create %s\n", path.c_str());
    return false;
  }
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // The error manager comes first because jpeg_create_compress may already report through it.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = static_cast<JDIMENSION>(sample.width);
  cinfo.image_height = static_cast<JDIMENSION>(sample.height);
  cinfo.input_components = sample.components;
  cinfo.in_color_space = sample.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // Reads in_color_space, so that must be set by now; quality and progression change these
  // defaults and have to follow.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  if (sample.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  write_markers(&cinfo, sample);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(sample.width) * sample.components);
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < sample.width; ++x) {
      for (int c = 0; c < sample.components; ++c)
        row[static_cast<std::size_t>(x) * sample.components + c] = sample_value(x, y, c);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Buffered data may reach the disk only here, so a full disk can first show up in this result.
  if (std::fclose(file) != 0) {
    std::fprintf(stderr, "make_samples: can't write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples folder\n");
    return 1;
  }
  for (const Sample& sample : kSamples) {
    if (!write_sample(argv[1], sample)) return 1;
  }
  return 0;
}
