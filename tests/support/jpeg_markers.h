// The marker segments of a JPEG file, for tests that look inside one.
#pragma once

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// One marker segment: its code and the bytes after the length field. Scans are
// listed as SOS segments (header only); RSTn markers inside them are counted.
struct Segment {
  int code;
  std::string data;
};

struct MarkerWalk {
  std::vector<Segment> segments;
  std::vector<std::size_t> offsets;  // where each segment starts (its 0xFF)
  int restart_markers = 0;
};

inline MarkerWalk walk_markers(const std::string& bytes) {
  MarkerWalk walk;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes.at(i)); };
  if (bytes.size() < 2 || at(0) != 0xFF || at(1) != 0xD8) throw std::runtime_error("no SOI");
  std::size_t i = 2;
  while (i + 1 < bytes.size()) {
    if (at(i) != 0xFF) throw std::runtime_error("marker expected");
    int code = at(i + 1);
    if (code == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    walk.offsets.push_back(i);
    if (code == 0xD9) {
      walk.segments.push_back({code, ""});
      return walk;
    }
    std::size_t length = (at(i + 2) << 8) | at(i + 3);
    walk.segments.push_back({code, bytes.substr(i + 4, length - 2)});
    i += 2 + length;
    if (code != 0xDA) continue;
    // Entropy-coded data runs to the next marker that is neither a stuffed zero nor RSTn.
    while (i + 1 < bytes.size()) {
      if (at(i) == 0xFF && at(i + 1) != 0x00) {
        if (at(i + 1) >= 0xD0 && at(i + 1) <= 0xD7) {
          ++walk.restart_markers;
          i += 2;
          continue;
        }
        if (at(i + 1) != 0xFF) break;
      }
      ++i;
    }
  }
  throw std::runtime_error("no EOI");
}

// The COM and APPn segments, in file order.
inline std::vector<Segment> extra_markers(const std::string& bytes) {
  std::vector<Segment> extras;
  for (const Segment& s : walk_markers(bytes).segments) {
    if (s.code == 0xFE || (s.code >= 0xE0 && s.code <= 0xEF)) extras.push_back(s);
  }
  return extras;
}

// Where the first segment of code starts (its 0xFF).
inline std::size_t offset_of(const std::string& bytes, int code) {
  MarkerWalk walk = walk_markers(bytes);
  for (std::size_t n = 0; n < walk.segments.size(); ++n) {
    if (walk.segments[n].code == code) return walk.offsets[n];
  }
  throw std::runtime_error("marker not found");
}

// jpeg without the segments of code before its first scan.
inline std::string without_segments(const std::string& jpeg, int code) {
  MarkerWalk walk = walk_markers(jpeg);
  std::string kept = jpeg.substr(0, 2);
  for (std::size_t n = 0; n < walk.segments.size(); ++n) {
    std::size_t at = walk.offsets[n];
    if (walk.segments[n].code == 0xDA) return kept + jpeg.substr(at);
    if (walk.segments[n].code != code) kept += jpeg.substr(at, walk.offsets[n + 1] - at);
  }
  throw std::runtime_error("no scan");
}

// The segments before the first scan.
inline std::vector<Segment> header_segments(const std::string& jpeg) {
  std::vector<Segment> segments;
  for (const Segment& s : walk_markers(jpeg).segments) {
    if (s.code == 0xDA) break;
    segments.push_back(s);
  }
  return segments;
}

// The colour profile carried by the APP2 "ICC_PROFILE" markers, in their order.
inline std::string icc_profile_of(const std::string& jpeg) {
  std::string profile;
  for (const Segment& segment : header_segments(jpeg)) {
    if (segment.code == 0xE2 && segment.data.compare(0, 12, std::string("ICC_PROFILE\0", 12)) == 0)
      profile += segment.data.substr(14);
  }
  return profile;
}

inline void put_be16(std::string& bytes, std::size_t at, unsigned value) {
  bytes[at] = static_cast<char>(value >> 8);
  bytes[at + 1] = static_cast<char>(value & 0xFF);
}

// jpeg with its frame header claiming width by height; the coded data stays as it
// was, so only what happens before decoding can be tried on such a file.
inline std::string with_frame_size(std::string jpeg, unsigned width, unsigned height) {
  MarkerWalk walk = walk_markers(jpeg);
  for (std::size_t n = 0; n < walk.segments.size(); ++n) {
    int code = walk.segments[n].code;
    bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
    if (!frame) continue;
    put_be16(jpeg, walk.offsets[n] + 5, height);
    put_be16(jpeg, walk.offsets[n] + 7, width);
    return jpeg;
  }
  throw std::runtime_error("no frame header");
}

inline int count_segments(const std::string& bytes, int code) {
  int n = 0;
  for (const Segment& s : walk_markers(bytes).segments) n += s.code == code;
  return n;
}

inline void PrintTo(const Segment& s, std::ostream* os) {
  *os << "0x" << std::hex << s.code << std::dec << " \"" << s.data << "\"";
}

inline bool operator==(const Segment& a, const Segment& b) {
  return a.code == b.code && a.data == b.data;
}
