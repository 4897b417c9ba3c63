// Helpers for the transformer's end-to-end tests: the programs' texts, a marker
// walker over JPEG bytes and a comparison of coefficients.
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/jpeg.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/transformer/engine_harness.h"

namespace transformer_test {

inline const std::string kPause = "--- press any key ---\n";

// The percent display's drawings depend on the library's passes.
inline const RunOptions kWithoutProgress = RunOptions().without_progress();

// One marker segment: its code and the bytes after the length field. Scans are
// listed as SOS segments (header only); RSTn markers inside them are counted.
struct Segment {
  int code;
  std::string data;
};

struct MarkerWalk {
  std::vector<Segment> segments;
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

// The same frame, sampling and coefficients (tables aside).
inline bool same_coefficients(const engine_test::CoefficientImage& a,
                              const engine_test::CoefficientImage& b) {
  if (a.width != b.width || a.height != b.height) return false;
  if (a.components.size() != b.components.size()) return false;
  for (std::size_t ci = 0; ci < a.components.size(); ++ci) {
    const engine_test::Component& one = a.components[ci];
    const engine_test::Component& other = b.components[ci];
    if (one.h != other.h || one.v != other.v || one.coefficients != other.coefficients)
      return false;
  }
  return true;
}

// One of the transformer builds run with args, and the output it is to write.
struct BuildCase {
  const std::string& program;
  std::vector<std::string> args;
  const char* output;
};

inline int count_of(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

}  // namespace transformer_test
