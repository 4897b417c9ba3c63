// Little-endian fields of the image formats, read from and written to byte buffers.
#pragma once

#include <cstdint>

#include "codec/jpeg.h"

// The 16-bit value of bytes[0] (low) and bytes[1].
inline unsigned le16(const JOCTET* bytes) { return bytes[0] | (bytes[1] << 8); }

// The 32-bit value of bytes[0] (lowest) to bytes[3].
inline std::uint32_t le32(const JOCTET* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
}

// Stores the low 16 bits of value in out[0] (low) and out[1].
inline void put_le16(JOCTET* out, unsigned value) {
  out[0] = static_cast<JOCTET>(value & 0xFF);
  out[1] = static_cast<JOCTET>((value >> 8) & 0xFF);
}

// Stores value in out[0] (lowest) to out[3].
inline void put_le32(JOCTET* out, std::uint32_t value) {
  put_le16(out, value & 0xFFFF);
  put_le16(out + 2, value >> 16);
}
