// BMP files of every layout, depth and encoding, made from a description, with the
// RGB pixels each must give, top row first.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bmp_files {

// Colour-space tags of the V4 and V5 headers.
constexpr std::uint32_t kCalibratedRgb = 0;
constexpr std::uint32_t kSrgb = 0x73524742;
constexpr std::uint32_t kWindowsColourSpace = 0x57696E20;
constexpr std::uint32_t kProfileLinked = 0x4C494E4B;
constexpr std::uint32_t kProfileEmbedded = 0x4D424544;

constexpr int kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

// How run-length pixels are coded: line ends only, with deltas over a band of index
// 0 (a whole row and a stretch of every other), or ended early by the image end
// code, the last stored rows being index 0.
enum class Runs { LineEnds, Deltas, EarlyEnd };

struct BmpFile {
  int header_size = 40;  // 12, 16 to 64, 108 or 124; shorter ones cut the 40-byte fields
  int bits = 24;         // 1, 4, 8, 16, 24 or 32
  int width = 5;
  int height = 3;                // below 0: rows stored top row first
  int palette_entries = 0;       // entries written for indexed pixels; 0: every index of the depth
  std::int32_t colors_used = 0;  // the field as written
  std::int32_t x_ppm = 0, y_ppm = 0;
  int planes = 1;
  int compression = kRgb;
  std::array<std::uint32_t, 4> masks = {};  // red, green, blue, alpha; in a header of 52 or
                                            // more, after a 40-byte one with kBitFields
  std::uint32_t colour_space = kSrgb;       // V4 and V5 headers
  std::string profile;                      // V5: at profile_offset when non-empty
  bool profile_before_pixels = false;       // else after them
  Runs runs = Runs::LineEnds;
  int extra_filler = 0;  // bytes between the colour map and the pixels
  int offset_shift = 0;  // added to the pixel data offset as written
};

inline void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

inline void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

inline unsigned rows_of(const BmpFile& f) {
  return static_cast<unsigned>(f.height < 0 ? -f.height : f.height);
}

inline bool run_length(const BmpFile& f) {
  return f.compression == kRle8 || f.compression == kRle4;
}

inline bool indexed(const BmpFile& f) { return f.bits <= 8; }

inline int palette_count(const BmpFile& f) {
  return f.palette_entries > 0 ? f.palette_entries : 1 << std::min(f.bits, 8);
}

// The pixels of the test image, red, green, blue, top row first.
inline unsigned char sample(int x, int y, int channel) {
  return static_cast<unsigned char>(x * 41 + y * 67 + channel * 97 + x * y * 13);
}

inline unsigned char palette_sample(int index, int channel) {
  return static_cast<unsigned char>(index * (channel + 3) * 29 + channel * 50);
}

// The stored row of image row y, counted in file order.
inline int file_row_of(const BmpFile& f, int y) {
  return f.height < 0 ? y : static_cast<int>(rows_of(f)) - 1 - y;
}

inline bool in_zero_band(const BmpFile& f, int x, int y) {
  int row = file_row_of(f, y);
  if (f.runs == Runs::Deltas) return row == 1 || (x >= 2 && x < 12);
  if (f.runs == Runs::EarlyEnd) return row >= static_cast<int>(rows_of(f)) - 2;
  return false;
}

// Run-length images have runs in their left half and changing values elsewhere.
inline int index_at(const BmpFile& f, int x, int y) {
  int entries = palette_count(f);
  if (!run_length(f)) return (x * 3 + y * 7 + 1) % entries;
  if (in_zero_band(f, x, y)) return 0;
  if (x < f.width / 2) {
    int alternate = f.compression == kRle4 ? x % 2 : 0;  // 4-bit runs of two values
    return (x / 6 + y * 3 + 1 + alternate) % entries;
  }
  return (x * 3 + y * 7 + 1) % entries;
}

// The masks the pixels are built with: the file's, or the defaults of BI_RGB.
inline std::array<std::uint32_t, 3> colour_masks(const BmpFile& f) {
  if (f.compression == kBitFields) return {f.masks[0], f.masks[1], f.masks[2]};
  if (f.bits == 16) return {0x7C00, 0x03E0, 0x001F};
  return {0x00FF0000, 0x0000FF00, 0x000000FF};
}

inline int lowest_bit(std::uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    shift++;
  }
  return shift;
}

// A field value of the channel over its whole range.
inline std::uint32_t field_value(int x, int y, int channel, std::uint32_t largest) {
  std::uint64_t h = (x + 1) * 0x9E3779B1ull + (y + 1) * 0x85EBCA77ull + channel * 0xC2B2AE3Dull;
  h ^= h >> 13;
  h *= 0x2545F4914F6CDD1Dull;
  return static_cast<std::uint32_t>(h >> 20) & largest;
}

// value of largest, as the nearest of 0..255.
inline unsigned char scaled(std::uint32_t value, std::uint32_t largest) {
  return static_cast<unsigned char>((std::uint64_t{value} * 255 + largest / 2) / largest);
}

// A 16- or 32-bit pixel: the colour fields, and bits outside them (alpha, or
// unused) that must be ignored.
inline std::uint32_t field_pixel(const BmpFile& f, int x, int y) {
  std::array<std::uint32_t, 3> masks = colour_masks(f);
  std::uint32_t word = 0, colour_bits = 0;
  for (int c = 0; c < 3; ++c) {
    int shift = lowest_bit(masks[c]);
    word |= field_value(x, y, c, masks[c] >> shift) << shift;
    colour_bits |= masks[c];
  }
  std::uint32_t pixel_bits = f.bits == 32 ? 0xFFFFFFFF : (1u << f.bits) - 1;
  return word | (field_value(x, y, 3, 0xFFFFFFFF) & ~colour_bits & pixel_bits);
}

inline std::vector<unsigned char> expected_pixels(const BmpFile& f) {
  std::vector<unsigned char> rgb;
  for (unsigned y = 0; y < rows_of(f); ++y) {
    for (int x = 0; x < f.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        if (indexed(f)) {
          rgb.push_back(palette_sample(index_at(f, x, y), c));
        } else if (f.bits == 24) {
          rgb.push_back(sample(x, y, c));
        } else {
          std::uint32_t mask = colour_masks(f)[c];
          int shift = lowest_bit(mask);
          rgb.push_back(scaled((field_pixel(f, x, y) & mask) >> shift, mask >> shift));
        }
      }
    }
  }
  return rgb;
}

inline std::string info_header(const BmpFile& f) {
  std::string info;
  put32(info, f.header_size);
  if (f.header_size == 12) {
    put16(info, f.width);
    put16(info, f.height);
    put16(info, f.planes);
    put16(info, f.bits);
    return info;
  }
  put32(info, f.width);
  put32(info, f.height);
  put16(info, f.planes);
  put16(info, f.bits);
  put32(info, f.compression);
  put32(info, 0);
  put32(info, f.x_ppm);
  put32(info, f.y_ppm);
  put32(info, f.colors_used);
  put32(info, 0);
  for (std::uint32_t mask : f.masks) put32(info, mask);
  if (f.header_size >= 108) {
    put32(info, f.colour_space);
    info.resize(108, '\0');  // the end points and gammas of a calibrated space
    put32(info, 4);          // the intent of photographs
  }
  info.resize(f.header_size, '\0');
  return info;
}

// Indexes or pixel bytes of stored row y (image row), padded to a multiple of 4.
inline std::string plain_row(const BmpFile& f, int y) {
  std::string row;
  if (indexed(f) && f.bits > 0) {
    row.assign((std::max(f.width, 0) * f.bits + 7) / 8, '\0');
    for (int x = 0; x < f.width; ++x) {
      int bit = x * f.bits;
      row[bit / 8] = static_cast<char>(row[bit / 8] | index_at(f, x, y) << (8 - f.bits - bit % 8));
    }
  } else if (f.bits == 24) {
    for (int x = 0; x < f.width; ++x)
      for (int c = 2; c >= 0; --c) row += static_cast<char>(sample(x, y, c));
  } else if (f.bits == 16 || f.bits == 32) {
    for (int x = 0; x < f.width; ++x) {
      std::string word;
      put32(word, field_pixel(f, x, y));
      row += word.substr(0, f.bits / 8);
    }
  } else {
    row.assign(std::max(f.width, 0) * f.bits / 8, '\x33');  // a depth no reader takes
  }
  row.resize((row.size() + 3) / 4 * 4, '\x77');  // padding that must never show
  return row;
}

// count pixels of index value as one run-length code.
inline void put_run(std::string& out, const BmpFile& f, int count, int value) {
  out += static_cast<char>(count);
  out += static_cast<char>(f.compression == kRle4 ? value << 4 | value : value);
}

// Indexes as an absolute-mode code (three or more), padded to an even byte count.
inline void put_literal(std::string& out, const BmpFile& f, const std::vector<int>& indexes) {
  out += '\0';
  out += static_cast<char>(indexes.size());
  std::string bytes;
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    if (f.compression == kRle8) {
      bytes += static_cast<char>(indexes[i]);
    } else if (i % 2 == 0) {
      bytes += static_cast<char>(indexes[i] << 4);
    } else {
      bytes.back() = static_cast<char>(bytes.back() | indexes[i]);
    }
  }
  if (bytes.size() % 2 != 0) bytes += '\0';
  out += bytes;
}

// The pixels from x that one run-length code can give: one value, or for 4-bit
// pixels two alternating ones.
inline int run_at(const BmpFile& f, int x, int y) {
  const int first = index_at(f, x, y);
  const int second = f.compression == kRle4 && x + 1 < f.width ? index_at(f, x + 1, y) : first;
  int count = 1;
  while (x + count < f.width && count < 255 &&
         index_at(f, x + count, y) == (count % 2 == 0 ? first : second))
    count++;
  return count;
}

// The shortest run coded as one: below it, pixels go into an absolute-mode code.
inline int shortest_run(const BmpFile& f) { return f.compression == kRle4 ? 3 : 2; }

inline int zeros_at(const BmpFile& f, int x, int y) {
  int count = 0;
  while (x + count < f.width && count < 255 && in_zero_band(f, x + count, y)) count++;
  return count;
}

inline std::string run_length_row(const BmpFile& f, int y) {
  std::string out;
  int x = 0;
  while (x < f.width) {
    int run = run_at(f, x, y);
    int zeros = f.runs == Runs::Deltas ? zeros_at(f, x, y) : 0;
    if (zeros >= 4) {
      out += std::string("\0\x02", 2);
      out += static_cast<char>(zeros);
      out += '\0';
      x += zeros;
    } else if (run >= shortest_run(f)) {
      out += static_cast<char>(run);
      int first = index_at(f, x, y);
      out += static_cast<char>(f.compression == kRle4 ? first << 4 | index_at(f, x + 1, y) : first);
      x += run;
    } else {
      // Pixels up to the next run.
      std::vector<int> literal;
      for (int next = x; next < f.width && literal.size() < 255; ++next) {
        if (next > x && run_at(f, next, y) >= shortest_run(f)) break;
        literal.push_back(index_at(f, next, y));
      }
      if (literal.size() >= 3) {
        put_literal(out, f, literal);
        x += static_cast<int>(literal.size());
      } else {
        put_run(out, f, 1, index_at(f, x, y));
        x += 1;
      }
    }
  }
  return out;
}

// Every stored row, line ends between them and the image end after the last; a
// whole row of index 0 is one delta down, and the rows of an early end none.
inline std::string run_length_pixels(const BmpFile& f) {
  std::string out;
  const int rows = static_cast<int>(rows_of(f));
  for (int r = 0; r < rows; ++r) {
    int y = f.height < 0 ? r : rows - 1 - r;
    if (f.runs == Runs::EarlyEnd && in_zero_band(f, 0, y)) break;
    if (f.runs == Runs::Deltas && r == 1) {
      out += std::string("\0\x02\0\x01", 4);
      continue;
    }
    out += run_length_row(f, y);
    if (r + 1 < rows) out += std::string("\0\0", 2);
  }
  out += std::string("\0\x01", 2);
  return out;
}

inline std::string pixel_data(const BmpFile& f) {
  if (run_length(f)) return run_length_pixels(f);
  std::string out;
  const int rows = static_cast<int>(rows_of(f));
  for (int r = 0; r < rows; ++r) out += plain_row(f, f.height < 0 ? r : rows - 1 - r);
  return out;
}

inline std::string make_bmp(const BmpFile& f) {
  const int entry_bytes = f.header_size == 12 ? 3 : 4;
  std::string palette;
  for (int i = 0; indexed(f) && i < palette_count(f); ++i) {
    palette += static_cast<char>(palette_sample(i, 2));
    palette += static_cast<char>(palette_sample(i, 1));
    palette += static_cast<char>(palette_sample(i, 0));
    if (entry_bytes == 4) palette += '\x5A';
  }
  std::string masks;
  if (f.compression == kBitFields && f.header_size == 40)
    for (int c = 0; c < 3; ++c) put32(masks, f.masks[c]);
  std::string before_pixels = masks + palette;
  const bool embeds = f.header_size == 124 && !f.profile.empty();
  std::size_t profile_at = 14 + f.header_size + before_pixels.size();  // within the file
  if (embeds && f.profile_before_pixels) before_pixels += f.profile;
  before_pixels.append(f.extra_filler, '\0');
  const std::size_t pixel_offset = 14 + f.header_size + before_pixels.size();
  std::string pixels = pixel_data(f);
  if (embeds && !f.profile_before_pixels) profile_at = pixel_offset + pixels.size();

  std::string info = info_header(f);
  if (embeds) {
    std::string fields;
    put32(fields, static_cast<std::uint32_t>(profile_at - 14));
    put32(fields, static_cast<std::uint32_t>(f.profile.size()));
    info.replace(112, 8, fields);
  }
  std::string out = "BM";
  put32(out, 0);
  put32(out, 0);
  put32(out, static_cast<std::uint32_t>(pixel_offset + f.offset_shift));
  out += info + before_pixels + pixels;
  if (embeds && !f.profile_before_pixels) out += f.profile;
  return out;
}

// A colour profile's worth of bytes: every value, in an order of their own.
inline std::string profile_bytes(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((i * 131 + i / 256) & 0xFF);
  return bytes;
}

}  // namespace bmp_files
