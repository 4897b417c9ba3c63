// The marker segments of a JPEG file before its first scan, for tests of what a
// reader puts into the header (APP2 colour profiles, the JFIF density).
#pragma once

#include <string>
#include <vector>

namespace jpeg_segments {

struct Segment {
  int code;
  std::string data;  // after the length field
};

inline std::vector<Segment> header_segments(const std::string& jpeg) {
  std::vector<Segment> segments;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(jpeg.at(i)); };
  for (std::size_t i = 2; at(i + 1) != 0xDA;) {
    std::size_t length = (at(i + 2) << 8) | at(i + 3);
    segments.push_back({at(i + 1), jpeg.substr(i + 4, length - 2)});
    i += 2 + length;
  }
  return segments;
}

// The profile carried by the APP2 "ICC_PROFILE" markers, in their order.
inline std::string icc_profile_of(const std::string& jpeg) {
  std::string profile;
  for (const Segment& segment : header_segments(jpeg)) {
    if (segment.code == 0xE2 && segment.data.compare(0, 12, std::string("ICC_PROFILE\0", 12)) == 0)
      profile += segment.data.substr(14);
  }
  return profile;
}

// jpeg without its APP2 segments.
inline std::string without_app2(const std::string& jpeg) {
  std::string kept = jpeg.substr(0, 2);
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(jpeg.at(i)); };
  std::size_t i = 2;
  for (; at(i + 1) != 0xDA; i += 2 + ((at(i + 2) << 8) | at(i + 3))) {
    if (at(i + 1) != 0xE2) kept += jpeg.substr(i, 2 + ((at(i + 2) << 8) | at(i + 3)));
  }
  return kept + jpeg.substr(i);
}

}  // namespace jpeg_segments
