// The BMP reader run in-process on generated files, and the checks its tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/compressor/bmp_files.h"
#include "tests/compressor/source_harness.h"

namespace bmp_files {

inline std::uint32_t field32(const std::string& bytes, std::size_t offset) {
  auto byte = [&](std::size_t i) {
    return std::uint32_t{static_cast<unsigned char>(bytes[offset + i])};
  };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// Patches a 32-bit field of a valid file, for values the generator cannot write.
inline std::string with_field(std::string bytes, std::size_t offset, std::uint32_t value) {
  std::string field;
  put32(field, value);
  bytes.replace(offset, 4, field);
  return bytes;
}

// The file read with tracing on delivers its pixels top row first as RGB, says
// trace and hands on no colour profile.
inline void expect_read_as_made(const BmpFile& f, const std::string& trace) {
  SourceRunOptions options;
  options.trace_level = 1;
  SourceRun run = run_source(open_bmp_source, make_bmp(f), options);
  ASSERT_TRUE(run.ok) << run.message;
  EXPECT_EQ(run.width, static_cast<unsigned>(f.width));
  EXPECT_EQ(run.height, rows_of(f));
  EXPECT_EQ(run.components, 3);
  EXPECT_EQ(run.color_space, JCS_RGB);
  EXPECT_EQ(run.pixels, expected_pixels(f));
  EXPECT_EQ(run.trace, trace);
  EXPECT_FALSE(run.has_icc_profile);
}

// Every byte of the file flipped in three ways: each time a clean refusal or a whole
// image (the sanitizer build checks that nothing is read outside a buffer).
inline void expect_byte_flips_end_cleanly(const BmpFile& f) {
  const std::string bytes = make_bmp(f);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    for (int mask : {0xFF, 0x80, 0x01}) {
      std::string damaged = bytes;
      damaged[at] = static_cast<char>(damaged[at] ^ mask);
      SourceRun run = run_source(open_bmp_source, damaged);
      if (run.ok) {
        EXPECT_EQ(run.pixels.size(), std::size_t{run.width} * run.height * 3);
        EXPECT_EQ(run.has_icc_profile, !run.icc_profile.empty());
      } else {
        EXPECT_NE(run.message, "") << at;
      }
    }
  }
}

}  // namespace bmp_files
