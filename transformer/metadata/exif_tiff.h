// The bytes of an EXIF block's TIFF structure, read and written in the block's own
// byte order. Every access is checked against the block's size, so a position
// taken from the block itself can never reach outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/jpeg.h"

// "Exif\0\0" comes before the TIFF header in a camera's marker data; readers also
// take up to four bytes before "Exif\0" and any byte after it.
constexpr std::size_t kExifHeaderLength = 6;
constexpr std::size_t kLongestExifHeader = 4 + kExifHeaderLength;

// The byte order, 42 and IFD0's offset; nothing else may use these bytes.
constexpr std::uint32_t kTiffHeaderLength = 8;

// The TIFF field types and the bytes one value of each takes; 0: not a known type.
constexpr std::uint16_t kTiffShort = 3, kTiffLong = 4, kTiffIfd = 13;
constexpr unsigned kTiffTypeSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};

inline unsigned tiff_type_size(std::uint16_t type) {
  return type < sizeof kTiffTypeSizes / sizeof kTiffTypeSizes[0] ? kTiffTypeSizes[type] : 0;
}

// An IFD table is its entry count, 12 bytes per entry and the next IFD's offset.
constexpr std::size_t kIfdEntrySize = 12;

// Reads give 0 outside the block.
class TiffView {
 public:
  TiffView(const JOCTET* data, std::size_t size, bool big_endian)
      : data_(data), size_(size), big_endian_(big_endian) {}

  std::size_t size() const { return size_; }
  bool big_endian() const { return big_endian_; }

  // True when [at, at + length) lies inside the block; no sum can wrap.
  bool holds(std::uint64_t at, std::uint64_t length) const {
    return at <= size_ && length <= size_ - at;
  }

  std::uint16_t u16(std::uint64_t at) const {
    if (!holds(at, 2)) return 0;
    const JOCTET* p = data_ + at;
    return static_cast<std::uint16_t>(big_endian_ ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
  }
  std::uint32_t u32(std::uint64_t at) const {
    if (!holds(at, 4)) return 0;
    std::uint32_t high = u16(big_endian_ ? at : at + 2), low = u16(big_endian_ ? at + 2 : at);
    return high << 16 | low;
  }
  const JOCTET* bytes(std::uint64_t at) const { return data_ + at; }

 private:
  const JOCTET* data_;
  std::size_t size_;
  bool big_endian_;
};

// Writes do nothing outside the block.
class TiffBytes : public TiffView {
 public:
  TiffBytes(JOCTET* data, std::size_t size, bool big_endian)
      : TiffView(data, size, big_endian), data_(data) {}

  void put16(std::uint64_t at, std::uint16_t value) {
    if (!holds(at, 2)) return;
    JOCTET* p = data_ + at;
    p[big_endian() ? 0 : 1] = static_cast<JOCTET>(value >> 8);
    p[big_endian() ? 1 : 0] = static_cast<JOCTET>(value & 0xFF);
  }
  void put32(std::uint64_t at, std::uint32_t value) {
    put16(big_endian() ? at : at + 2, static_cast<std::uint16_t>(value >> 16));
    put16(big_endian() ? at + 2 : at, static_cast<std::uint16_t>(value & 0xFFFF));
  }
  void zero(std::uint64_t at, std::uint64_t length) {
    if (holds(at, length)) std::memset(data_ + at, 0, length);
  }
  // Moves [from, from + length) to to when both ranges lie inside the block.
  void move(std::uint64_t to, std::uint64_t from, std::uint64_t length) {
    if (holds(to, length) && holds(from, length)) std::memmove(data_ + to, data_ + from, length);
  }
  void copy_in(std::uint64_t at, const JOCTET* from, std::uint64_t length) {
    if (holds(at, length)) std::memcpy(data_ + at, from, length);
  }

 private:
  JOCTET* data_;
};

// The TIFF structure inside the marker data [data, data + length), which must hold
// at least the tiff_start bytes of the EXIF header.
inline TiffView tiff_view(const JOCTET* data, std::size_t length, std::size_t tiff_start,
                          bool big_endian) {
  return TiffView(data + tiff_start, length - tiff_start, big_endian);
}
inline TiffBytes tiff_bytes(JOCTET* data, std::size_t length, std::size_t tiff_start,
                            bool big_endian) {
  return TiffBytes(data + tiff_start, length - tiff_start, big_endian);
}
