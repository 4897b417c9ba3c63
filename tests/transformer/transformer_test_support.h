// Helpers for the transformer's end-to-end tests: the programs' texts, a marker
// walker over JPEG bytes and a coefficient reader.
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/jpeg.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/run_program.h"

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

// The quantized coefficients of every component, block after block, and the frame.
struct Coefficients {
  int width = 0, height = 0;
  std::vector<std::pair<int, int>> sampling;      // h, v per component
  std::vector<std::vector<JCOEF>> components;
};

inline Coefficients read_coefficients(const std::string& bytes) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
  Coefficients result;
  result.width = static_cast<int>(cinfo.image_width);
  result.height = static_cast<int>(cinfo.image_height);
  for (int ci = 0; ci < cinfo.num_components; ++ci) {
    jpeg_component_info* comp = &cinfo.comp_info[ci];
    result.sampling.emplace_back(comp->h_samp_factor, comp->v_samp_factor);
    std::vector<JCOEF> values;
    for (JDIMENSION row = 0; row < comp->height_in_blocks; ++row) {
      JBLOCKARRAY blocks = (*cinfo.mem->access_virt_barray)(
          reinterpret_cast<j_common_ptr>(&cinfo), arrays[ci], row, 1, FALSE);
      for (JDIMENSION col = 0; col < comp->width_in_blocks; ++col)
        values.insert(values.end(), blocks[0][col], blocks[0][col] + DCTSIZE2);
    }
    result.components.push_back(std::move(values));
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return result;
}

inline bool same_coefficients(const Coefficients& a, const Coefficients& b) {
  return a.width == b.width && a.height == b.height && a.sampling == b.sampling &&
         a.components == b.components;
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
