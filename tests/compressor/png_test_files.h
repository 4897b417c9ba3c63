// PNG files for the compressor's tests, written by the PNG library's encoder from
// the file's own samples, and the chunk surgery that damages them.
#pragma once

#include <spng.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace png_test {

// Builds PNG files in memory from a plain description of a picture, then takes them apart and
// rebuilds them so that tests can damage them. encode_png lays out the samples through
// packed_rows, hands the rows and the optional chunks that were set to the libspng encoder, and
// returns the file as a string. chunks_of splits such a string into types and data; a test changes
// that list, and assemble joins it again with lengths and checksums computed afresh. chunk_offset
// serves tests that edit the bytes in place instead. Encoder errors surface as std::runtime_error,
// and the functions share nothing but the constant signature.
struct PngPicture {
  int width = 37;
  int height = 23;
  int color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  int depth = 8;
  bool interlaced = false;
  // Needs at least width * height * channels values, each small enough for depth; packed_rows
  // throws std::out_of_range when there are too few.
  std::vector<unsigned> samples;  // as the file holds them, channels per pixel, top row first
  std::vector<std::array<unsigned, 3>> palette;
  std::vector<unsigned> palette_alpha;  // tRNS entries of a palette, when any
  // One value for gray or three for RGB: encode_png tells the two apart by the size.
  std::vector<unsigned> key;            // tRNS colour of a gray or RGB image, when any
  std::string profile;                  // iCCP, when not empty
  bool has_density = false;
  spng_phys density{};
  std::vector<std::pair<std::string, std::string>> texts;  // tEXt chunks
};

// Gray and palette images both fall to the default of one sample per pixel; a palette index counts
// as one sample.
inline int channels_of(int color_type) {
  switch (color_type) {
    case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
    default: return 1;
  }
}

// Tells only of an alpha channel in the samples; transparency from palette_alpha or key does not
// count here.
inline bool has_alpha(int color_type) {
  return color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
         color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
}

// The rows as the file stores them before filtering: samples of less than 8 bits
// packed from the high bit, 16-bit ones most significant byte first.
inline std::vector<unsigned char> packed_rows(const PngPicture& picture) {
  const std::size_t row_samples =
      static_cast<std::size_t>(picture.width) * channels_of(picture.color_type);
  // Rounds up to whole bytes, since each row starts on a byte: 37 one-bit samples take (37 + 7) /
  // 8 = 5 bytes.
  const std::size_t row_bytes = (row_samples * picture.depth + 7) / 8;
  // The zero fill matters: short samples are ORed into place, and the spare bits at the end of a
  // row stay 0.
  std::vector<unsigned char> rows(row_bytes * picture.height, 0);
  for (int y = 0; y < picture.height; ++y) {
    unsigned char* row = rows.data() + y * row_bytes;
    for (std::size_t i = 0; i < row_samples; ++i) {
      unsigned v = picture.samples.at(y * row_samples + i);
      if (picture.depth == 16) {
        row[2 * i] = static_cast<unsigned char>(v >> 8);
        row[2 * i + 1] = static_cast<unsigned char>(v & 0xFF);
      } else {
        std::size_t bit = i * picture.depth;
        // At depth 2 the second sample has bit = 2 and shifts by 8 - 2 - 2 = 4, just below the
        // first. A value wider than depth would spill into its neighbour's bits. At depth 8 the
        // shift is 0.
        row[bit / 8] |= static_cast<unsigned char>(v << (8 - picture.depth - bit % 8));
      }
    }
  }
  return rows;
}

inline void expect_ok(int status, const char* what) {
  if (status != 0)
    throw std::runtime_error(std::string("PNG encoder, ") + what + ": " + spng_strerror(status));
}

inline std::string encode_png(const PngPicture& picture) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  // Makes the library collect the file in its own memory, which spng_get_png_buffer hands over at
  // the end.
  expect_ok(spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1), "buffer");
  // The two zeros are the compression and filter methods, for which PNG defines no other value;
  // the last field selects Adam7 interlacing.
  spng_ihdr header{static_cast<std::uint32_t>(picture.width),
                   static_cast<std::uint32_t>(picture.height),
                   static_cast<std::uint8_t>(picture.depth),
                   static_cast<std::uint8_t>(picture.color_type),
                   0,
                   0,
                   static_cast<std::uint8_t>(picture.interlaced ? 1 : 0)};
  expect_ok(spng_set_ihdr(ctx, &header), "IHDR");
  if (!picture.palette.empty()) {
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(picture.palette.size());
    for (std::size_t i = 0; i < picture.palette.size(); ++i) {
      plte.entries[i].red = static_cast<std::uint8_t>(picture.palette[i][0]);
      plte.entries[i].green = static_cast<std::uint8_t>(picture.palette[i][1]);
      plte.entries[i].blue = static_cast<std::uint8_t>(picture.palette[i][2]);
    }
    expect_ok(spng_set_plte(ctx, &plte), "PLTE");
  }
  // One tRNS chunk has a different meaning for each colour type, so palette alphas, gray key and
  // RGB key fill different fields of the same struct. The palette is set before it, as PLTE also
  // precedes tRNS in a file.
  if (!picture.palette_alpha.empty() || !picture.key.empty()) {
    spng_trns trns{};
    trns.n_type3_entries = static_cast<std::uint32_t>(picture.palette_alpha.size());
    for (std::size_t i = 0; i < picture.palette_alpha.size(); ++i)
      trns.type3_alpha[i] = static_cast<std::uint8_t>(picture.palette_alpha[i]);
    if (picture.key.size() == 1) trns.gray = static_cast<std::uint16_t>(picture.key[0]);
    if (picture.key.size() == 3) {
      trns.red = static_cast<std::uint16_t>(picture.key[0]);
      trns.green = static_cast<std::uint16_t>(picture.key[1]);
      trns.blue = static_cast<std::uint16_t>(picture.key[2]);
    }
    expect_ok(spng_set_trns(ctx, &trns), "tRNS");
  }
  // A copy, because spng_iccp takes a pointer to non-const data; it is declared outside the if so
  // that the bytes outlive the encoding.
  std::string profile = picture.profile;
  if (!profile.empty()) {
    spng_iccp iccp{};
    std::snprintf(iccp.profile_name, sizeof iccp.profile_name, "test profile");
    iccp.profile_len = profile.size();
    iccp.profile = profile.data();
    expect_ok(spng_set_iccp(ctx, &iccp), "iCCP");
  }
  if (picture.has_density) {
    spng_phys density = picture.density;
    expect_ok(spng_set_phys(ctx, &density), "pHYs");
  }
  std::vector<std::string> texts;
  std::vector<spng_text> text_chunks;
  for (const auto& text : picture.texts) {
    spng_text chunk{};
    std::snprintf(chunk.keyword, sizeof chunk.keyword, "%s", text.first.c_str());
    chunk.type = SPNG_TEXT;
    texts.push_back(text.second);
    chunk.length = text.second.size();
    text_chunks.push_back(chunk);
  }
  // The pointers are taken only once texts has stopped growing: an earlier push_back could
  // reallocate the vector and move the strings, leaving pointers to their old characters.
  for (std::size_t i = 0; i < text_chunks.size(); ++i) text_chunks[i].text = texts[i].data();
  if (!text_chunks.empty())
    expect_ok(spng_set_text(ctx, text_chunks.data(), static_cast<std::uint32_t>(text_chunks.size())),
              "tEXt");
  std::vector<unsigned char> rows = packed_rows(picture);
  // The raw format takes the rows just as packed_rows lays them out, 16-bit samples big-endian.
  // They stay in top-to-bottom order even for an interlaced file; finalizing also writes the end
  // chunk.
  expect_ok(spng_encode_image(ctx, rows.data(), rows.size(), SPNG_FMT_RAW, SPNG_ENCODE_FINALIZE),
            "image");
  std::size_t length = 0;
  int error = 0;
  void* buffer = spng_get_png_buffer(ctx, &length, &error);
  expect_ok(error, "buffer");
  // The buffer belongs to the caller once fetched, so it is copied into the string and then
  // released with free.
  std::string bytes(static_cast<char*>(buffer), length);
  std::free(buffer);
  spng_ctx_free(ctx);
  return bytes;
}

// Chunk surgery: a PNG file as its chunks, and back with fresh checksums.
struct Chunk {
  std::string type;
  std::string data;
};

inline const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

inline std::uint32_t be32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // The cast keeps bytes from 0x80 up from being sign-extended over the higher bits.
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

inline std::string put_be32(std::uint32_t value) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
  return bytes;
}

// The CRC-32 of PNG chunks, computed bit by bit from the low end, with all ones at the start and
// an inversion at the end. The type IEND without data gives 0xAE426082.
inline std::uint32_t crc_of(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (char ch : bytes) {
    crc ^= static_cast<unsigned char>(ch);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

inline std::vector<Chunk> chunks_of(const std::string& png) {
  std::vector<Chunk> chunks;
  // Twelve bytes is the smallest chunk: length, type and checksum around no data. A shorter tail
  // is ignored.
  for (std::size_t at = kSignature.size(); at + 12 <= png.size();) {
    std::uint32_t length = be32(png, at);
    chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
    // The stored checksum is skipped, not compared. An IHDR with 13 bytes of data at offset 8
    // leads to the next chunk at 8 + 12 + 13 = 33.
    at += 12 + length;
  }
  return chunks;
}

// The checksum covers type and data but not the length. As it is computed from the current
// contents, changed data gets past a decoder's checksum test and reaches the code behind it.
inline std::string chunk_bytes(const Chunk& chunk) {
  return put_be32(static_cast<std::uint32_t>(chunk.data.size())) + chunk.type + chunk.data +
         put_be32(crc_of(chunk.type + chunk.data));
}

// Keeps the list's order and adds no chunk of its own, so a test can drop, repeat or reorder
// chunks.
inline std::string assemble(const std::vector<Chunk>& chunks) {
  std::string png = kSignature;
  for (const Chunk& chunk : chunks) png += chunk_bytes(chunk);
  return png;
}

// The offset of the first chunk of type in png (its length field).
inline std::size_t chunk_offset(const std::string& png, const std::string& type) {
  for (std::size_t at = kSignature.size(); at + 12 <= png.size(); at += 12 + be32(png, at)) {
    // From the returned offset the type lies 4 bytes on and the data 8 bytes on.
    if (png.compare(at + 4, 4, type) == 0) return at;
  }
  throw std::runtime_error("no " + type + " chunk");
}

}  // namespace png_test
