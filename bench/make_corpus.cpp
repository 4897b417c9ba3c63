// Writes the benchmark corpus into a folder: each named picture as a JPEG file
// (4:2:0, quality 90) and as P6, 24-bit BMP, Targa and PNG files holding the same
// pixels (P5, a gray JPEG and a gray PNG for grayscale pictures), and "batch": 500
// small JPEG files in the subfolder batch/, each with an EXIF block as a camera writes
// it for a photo taken upright (orientation 6 or 8) and a thumbnail. Files already
// there are kept, so a second run costs nothing; each file is written under a
// temporary name and renamed when complete.
#include <spng.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/corpus_picture.h"
#include "codec/jpeg.h"

namespace {

struct PictureEntry {
  const char* name;
  int width, height, components;
};

// Sizes about 2, 12 and 48 megapixels; 4032 x 3024 and 8064 x 6048 are whole 16-pixel
// blocks, 1920 x 1080 and 4001 x 2999 are not.
constexpr PictureEntry kPictures[] = {
    {"c2m", 1920, 1080, 3},      {"c12m", 4032, 3024, 3}, {"c12m_odd", 4001, 2999, 3},
    {"c48m", 8064, 6048, 3},     {"g12m", 4032, 3024, 1},
};

constexpr int kBatchFiles = 500;
constexpr int kJpegQuality = 90;

struct Picture {
  int width = 0, height = 0, components = 0;
  std::vector<std::uint8_t> samples;  // top row first, no padding
  const std::uint8_t* row(int y) const {
    return samples.data() + static_cast<std::size_t>(y) * width * components;
  }
};

std::uint32_t seed_of(const std::string& name) {
  std::uint32_t h = 2166136261U;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619U;
  return h;
}

Picture draw_picture(int width, int height, int components, std::uint32_t seed) {
  Picture picture{width, height, components, {}};
  picture.samples.resize(static_cast<std::size_t>(width) * height * components);
  unsigned workers = std::max(1U, std::min(16U, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&picture, w, workers, seed] {
      for (int y = static_cast<int>(w); y < picture.height; y += static_cast<int>(workers)) {
        std::uint8_t* out = const_cast<std::uint8_t*>(picture.row(y));
        for (int x = 0; x < picture.width; ++x)
          corpus::picture_pixel(x, y, picture.width, picture.height, seed, picture.components,
                                out + static_cast<std::size_t>(x) * picture.components);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return picture;
}

void put_le16(std::vector<std::uint8_t>* out, unsigned v) {
  out->push_back(static_cast<std::uint8_t>(v & 0xFF));
  out->push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put_le32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  put_le16(out, v & 0xFFFF);
  put_le16(out, v >> 16);
}

// Pixels as B, G, R, padded to `padded` bytes per row.
std::vector<std::uint8_t> bgr_row(const Picture& picture, int y, std::size_t padded) {
  std::vector<std::uint8_t> out(padded, 0);
  const std::uint8_t* in = picture.row(y);
  for (int x = 0; x < picture.width; ++x) {
    out[3 * x] = in[3 * x + 2];
    out[3 * x + 1] = in[3 * x + 1];
    out[3 * x + 2] = in[3 * x];
  }
  return out;
}

// The picture as JPEG (to file, or with file nullptr into *memory) with an APP1
// marker of exif's bytes when exif is not empty.
void encode_jpeg(std::FILE* file, std::vector<std::uint8_t>* memory, const Picture& picture,
                 int quality, const std::vector<std::uint8_t>& exif) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (file != nullptr)
    jpeg_stdio_dest(&cinfo, file);
  else
    jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  cinfo.input_components = picture.components;
  cinfo.in_color_space = picture.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);  // colour: 2x2 luma sampling, that is 4:2:0
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  if (!exif.empty())
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {const_cast<JSAMPROW>(picture.row(static_cast<int>(cinfo.next_scanline)))};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  if (memory != nullptr) memory->assign(buffer, buffer + size);
  std::free(buffer);
}

bool write_jpeg(std::FILE* file, const Picture& picture) {
  encode_jpeg(file, nullptr, picture, kJpegQuality, {});
  return true;
}

// Every fourth pixel of every fourth row, near enough: 160 x 120 or 120 x 160.
Picture thumbnail_of(const Picture& picture) {
  bool portrait = picture.height > picture.width;
  Picture thumbnail{portrait ? 120 : 160, portrait ? 160 : 120, picture.components, {}};
  for (int y = 0; y < thumbnail.height; ++y) {
    const std::uint8_t* row = picture.row(y * picture.height / thumbnail.height);
    for (int x = 0; x < thumbnail.width; ++x) {
      const std::uint8_t* pixel = row + x * picture.width / thumbnail.width * picture.components;
      thumbnail.samples.insert(thumbnail.samples.end(), pixel, pixel + picture.components);
    }
  }
  return thumbnail;
}

void put_be16(std::vector<std::uint8_t>* out, unsigned v) {
  out->push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  out->push_back(static_cast<std::uint8_t>(v & 0xFF));
}

void put_be32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  put_be16(out, v >> 16);
  put_be16(out, v & 0xFFFF);
}

// One IFD entry: tag, type (2 ASCII, 3 SHORT, 4 LONG), count, and the value or the
// offset of the value.
void put_entry(std::vector<std::uint8_t>* out, unsigned tag, unsigned type, std::uint32_t count,
               std::uint32_t value) {
  put_be16(out, tag);
  put_be16(out, type);
  put_be32(out, count);
  if (type == 3 && count == 1) {
    put_be16(out, value);
    put_be16(out, 0);
  } else {
    put_be32(out, value);
  }
}

void put_text(std::vector<std::uint8_t>* out, const char* text, std::size_t field) {
  std::size_t length = std::strlen(text);
  out->insert(out->end(), text, text + length);
  out->insert(out->end(), field - length, 0);
}

// A big-endian EXIF block as a camera writes it: IFD0 with the maker and the
// orientation, the EXIF IFD with the date and the pixel size, IFD1 with a JPEG
// thumbnail. Offsets count from the TIFF header, six bytes in.
std::vector<std::uint8_t> camera_exif(const Picture& picture, int orientation) {
  std::vector<std::uint8_t> thumbnail;
  encode_jpeg(nullptr, &thumbnail, thumbnail_of(picture), 75, {});
  constexpr std::uint32_t kIfd0 = 8, kMake = kIfd0 + 42, kExifIfd = kMake + 14;
  constexpr std::uint32_t kDate = kExifIfd + 42, kIfd1 = kDate + 20, kThumbnail = kIfd1 + 42;
  std::vector<std::uint8_t> block = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42};
  put_be32(&block, kIfd0);
  put_be16(&block, 3);
  put_entry(&block, 0x010F, 2, 13, kMake);
  put_entry(&block, 0x0112, 3, 1, static_cast<std::uint32_t>(orientation));
  put_entry(&block, 0x8769, 4, 1, kExifIfd);
  put_be32(&block, kIfd1);
  put_text(&block, "Bench Camera", 14);
  put_be16(&block, 3);
  put_entry(&block, 0x9003, 2, 20, kDate);
  put_entry(&block, 0xA002, 4, 1, static_cast<std::uint32_t>(picture.width));
  put_entry(&block, 0xA003, 4, 1, static_cast<std::uint32_t>(picture.height));
  put_be32(&block, 0);
  put_text(&block, "2024:05:06 07:08:09", 20);
  put_be16(&block, 3);
  put_entry(&block, 0x0103, 3, 1, 6);
  put_entry(&block, 0x0201, 4, 1, kThumbnail);
  put_entry(&block, 0x0202, 4, 1, static_cast<std::uint32_t>(thumbnail.size()));
  put_be32(&block, 0);
  block.insert(block.end(), thumbnail.begin(), thumbnail.end());
  return block;
}

// A batch photo: upright when turned by 90 degrees one way or the other.
bool write_camera_jpeg(std::FILE* file, const Picture& picture) {
  int orientation = (picture.width + picture.height) % 2 == 0 ? 6 : 8;
  encode_jpeg(file, nullptr, picture, kJpegQuality, camera_exif(picture, orientation));
  return true;
}

bool write_pnm(std::FILE* file, const Picture& picture) {
  std::fprintf(file, "%s\n%d %d\n255\n", picture.components == 1 ? "P5" : "P6", picture.width,
               picture.height);
  return std::fwrite(picture.samples.data(), 1, picture.samples.size(), file) ==
         picture.samples.size();
}

// Windows BMP, 24 bits, bottom row first, rows padded to four bytes.
bool write_bmp(std::FILE* file, const Picture& picture) {
  std::size_t padded = (static_cast<std::size_t>(picture.width) * 3 + 3) & ~std::size_t{3};
  std::uint32_t image_bytes = static_cast<std::uint32_t>(padded * picture.height);
  std::vector<std::uint8_t> header;
  header.push_back('B');
  header.push_back('M');
  put_le32(&header, 14 + 40 + image_bytes);
  put_le32(&header, 0);
  put_le32(&header, 14 + 40);
  put_le32(&header, 40);
  put_le32(&header, static_cast<std::uint32_t>(picture.width));
  put_le32(&header, static_cast<std::uint32_t>(picture.height));
  put_le16(&header, 1);
  put_le16(&header, 24);
  put_le32(&header, 0);  // no compression
  put_le32(&header, image_bytes);
  put_le32(&header, 2835);  // 72 dots per inch
  put_le32(&header, 2835);
  put_le32(&header, 0);
  put_le32(&header, 0);
  bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  for (int y = picture.height - 1; ok && y >= 0; --y) {
    std::vector<std::uint8_t> row = bgr_row(picture, y, padded);
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  return ok;
}

// Uncompressed true-colour Targa, 24 bits, origin at the lower left (bottom row first).
bool write_targa(std::FILE* file, const Picture& picture) {
  std::vector<std::uint8_t> header(12, 0);
  header[2] = 2;
  put_le16(&header, static_cast<unsigned>(picture.width));
  put_le16(&header, static_cast<unsigned>(picture.height));
  header.push_back(24);
  header.push_back(0);
  bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  std::size_t row_bytes = static_cast<std::size_t>(picture.width) * 3;
  for (int y = picture.height - 1; ok && y >= 0; --y) {
    std::vector<std::uint8_t> row = bgr_row(picture, y, row_bytes);
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  return ok;
}

// 8-bit RGB or gray PNG, not interlaced, at the PNG library's default compression.
bool write_png(std::FILE* file, const Picture& picture) {
  spng_ctx* png = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_png_file(png, file);
  spng_ihdr ihdr{static_cast<std::uint32_t>(picture.width),
                 static_cast<std::uint32_t>(picture.height), 8,
                 static_cast<std::uint8_t>(picture.components == 1 ? SPNG_COLOR_TYPE_GRAYSCALE
                                                                   : SPNG_COLOR_TYPE_TRUECOLOR),
                 0, 0, 0};
  bool ok = spng_set_ihdr(png, &ihdr) == 0 &&
            spng_encode_image(png, picture.samples.data(), picture.samples.size(), SPNG_FMT_PNG,
                              SPNG_ENCODE_FINALIZE) == 0;
  spng_ctx_free(png);
  return ok;
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

using Writer = bool (*)(std::FILE*, const Picture&);

bool write_file(const std::string& path, Writer writer, const Picture& picture) {
  std::string temporary = path + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    std::perror(temporary.c_str());
    return false;
  }
  bool ok = writer(file, picture);
  ok = std::fclose(file) == 0 && ok;
  if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::fprintf(stderr, "make_corpus: can't write %s\n", path.c_str());
  std::remove(temporary.c_str());
  return false;
}

struct Output {
  const char* extension;
  Writer writer;
  bool colour_only;
};

constexpr Output kOutputs[] = {
    {".jpg", write_jpeg, false},
    {".ppm", write_pnm, true},
    {".pgm", write_pnm, false},
    {".bmp", write_bmp, true},
    {".tga", write_targa, true},
    {".png", write_png, false},
};

bool make_picture_files(const std::string& folder, const PictureEntry& entry) {
  std::vector<std::pair<std::string, Writer>> missing;
  for (const Output& output : kOutputs) {
    bool wanted = entry.components == 3 ? std::strcmp(output.extension, ".pgm") != 0
                                       : !output.colour_only;
    std::string path = folder + "/" + entry.name + output.extension;
    if (wanted && !exists(path)) missing.emplace_back(path, output.writer);
  }
  if (missing.empty()) return true;
  Picture picture = draw_picture(entry.width, entry.height, entry.components, seed_of(entry.name));
  for (const auto& [path, writer] : missing) {
    if (!write_file(path, writer, picture)) return false;
  }
  return true;
}

// Small photos of varying size, landscape and portrait, each with its own scene.
bool make_batch_files(const std::string& folder) {
  std::string batch = folder + "/batch";
  mkdir(batch.c_str(), 0777);
  for (int i = 0; i < kBatchFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/img%03d.jpg", i);
    std::string path = batch + name;
    if (exists(path)) continue;
    std::uint32_t h = corpus::mix(static_cast<std::uint32_t>(i) + 0xBA7C4U);
    int long_side = 480 + static_cast<int>(h % 321);
    int short_side = 360 + static_cast<int>((h >> 12) % 241);
    bool portrait = (h >> 24) % 4 == 0;
    Picture picture = draw_picture(portrait ? short_side : long_side,
                                   portrait ? long_side : short_side, 3, h);
    if (!write_file(path, write_camera_jpeg, picture)) return false;
  }
  return true;
}

const PictureEntry* find_picture(const char* name) {
  for (const PictureEntry& entry : kPictures) {
    if (std::strcmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_corpus folder name...   (names:");
    for (const PictureEntry& entry : kPictures) std::fprintf(stderr, " %s", entry.name);
    std::fprintf(stderr, " batch)\n");
    return 1;
  }
  std::string folder = argv[1];
  mkdir(folder.c_str(), 0777);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "batch") == 0) {
      if (!make_batch_files(folder)) return 1;
      continue;
    }
    const PictureEntry* entry = find_picture(argv[i]);
    if (entry == nullptr) {
      std::fprintf(stderr, "make_corpus: no picture named %s\n", argv[i]);
      return 1;
    }
    if (!make_picture_files(folder, *entry)) return 1;
  }
  return 0;
}
