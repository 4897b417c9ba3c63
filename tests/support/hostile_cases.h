// What the hostile-input tests share: the layout of a fixture JPEG file to cut and
// damage, the checks of the error stream, and the names of table-driven cases.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/jpeg_markers.h"

namespace hostile {

// Where each marker segment of a JPEG file starts (at its 0xFF) and where the
// entropy-coded data of the scan starts and ends.
struct JpegLayout {
  std::string bytes;
  // Of the segment of code after nth others of it.
  std::size_t offset_of(int code, int nth = 0) const {
    std::size_t i = 2;
    while (i + 4 <= bytes.size()) {
      if (static_cast<unsigned char>(bytes[i + 1]) == code && nth-- == 0) return i;
      i += 2 + length_at(i);
    }
    throw std::runtime_error("marker not in the fixture");
  }
  std::size_t length_at(std::size_t marker) const {
    return (static_cast<unsigned char>(bytes[marker + 2]) << 8) |
           static_cast<unsigned char>(bytes[marker + 3]);
  }
  std::size_t scan_start() const {
    std::size_t sos = offset_of(0xDA);
    return sos + 2 + length_at(sos);
  }
  std::size_t scan_end() const { return bytes.size() - 2; }  // the EOI marker
  std::string cut_at(std::size_t size) const { return bytes.substr(0, size); }
  std::string patched(std::size_t at, const std::string& with) const {
    std::string copy = bytes;
    copy.replace(at, with.size(), with);
    return copy;
  }
  std::string frame_size(const std::string& height_width) const {
    return patched(offset_of(0xC0) + 5, height_width);
  }
};

inline void expect_messages_in_order(const std::string& err,
                                     const std::vector<std::string>& messages) {
  std::size_t at = 0;
  for (const std::string& message : messages) {
    std::size_t found = err.find(message, at);
    ASSERT_NE(found, std::string::npos) << "missing \"" << message << "\" in:\n" << err;
    at = found + message.size();
  }
}

// The error stream ends with tail (a whole last line, with its newline).
inline void expect_ends_with(const std::string& err, const std::string& tail) {
  ASSERT_GE(err.size(), tail.size()) << err;
  EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
}

inline std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The test name of a case: its name field.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace hostile
