// Helpers for the compressor's tests: PPM/PGM files, the programs' fixed texts and
// a walker that reads back the markers of a JPEG file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/jpeg_markers.h"
#include "tests/support/run_program.h"

namespace compressor_test {

// Builds PPM and PGM inputs in memory and turns a finished JPEG file into fields that tests can
// compare. Samples come from one pattern function, make_pnm lays them out as a file, and
// read_layout copies what the marker segments of a JPEG file state into a JpegLayout without
// decoding a pixel. The functions share no state and the same arguments give the same bytes, so a
// test can build an input twice instead of keeping it.
inline const std::string kPressel = PROGRAM_PRESSEL;
inline const std::string kPresselk = PROGRAM_PRESSELK;
inline const std::string kPause = "                      --- press any key ---\n";

// Samples for a width x height image: a deterministic pattern over 0..maximum.
inline std::vector<unsigned> pattern_samples(int width, int height, int components,
                                             unsigned maximum) {
  std::vector<unsigned> samples;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        // At x = 1, y = 1, c = 2 the sum is 9 + 7 + 5 + 120 = 141, which stays 141 for a maximum
        // of 255 and becomes 1 for a maximum of 3.
        unsigned v =
            static_cast<unsigned>(x * (7 + c) + y * (11 - 2 * c) + (x * y) % 13 * 5 + c * 60);
        samples.push_back(v % (maximum + 1));
      }
    }
  }
  return samples;
}

// A PPM/PGM file of form ('2', '3', '5' or '6') holding samples.
inline std::string make_pnm(char form, int width, int height, unsigned maximum,
                            const std::vector<unsigned>& samples) {
  std::string file = "P" + std::string(1, form) + "\n" + std::to_string(width) + " " +
                     std::to_string(height) + "\n" + std::to_string(maximum) + "\n";
  bool text = form == '2' || form == '3';
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (text) {
      // The last sample gets a separator too, so a text file ends in a space unless its sample
      // count is a multiple of 12.
      file += std::to_string(samples[i]) + (i % 12 == 11 ? "\n" : " ");
    } else if (maximum > 255) {
      // Above 255 the format takes two bytes a sample, high byte first: 0x1234 is written as 12
      // 34.
      file += static_cast<char>(samples[i] >> 8);
      file += static_cast<char>(samples[i] & 0xFF);
    } else {
      file += static_cast<char>(samples[i]);
    }
  }
  return file;
}

// A colour test image in raw form (P6, maximum 255).
inline std::string color_ppm(int width = 32, int height = 16) {
  return make_pnm('6', width, height, 255, pattern_samples(width, height, 3, 255));
}

inline std::string gray_pgm(int width = 16, int height = 8) {
  return make_pnm('5', width, height, 255, pattern_samples(width, height, 1, 255));
}

// What a JPEG file says about itself, marker by marker.
struct JpegLayout {
  struct Component {
    int id, h, v, table;
  };
  struct Scan {
    std::vector<int> component_ids;
    int ss, se, ah, al;
  };
  struct QuantTable {
    int precision;                 // 0: 8-bit entries, 1: 16-bit
    std::vector<unsigned> zigzag;  // 64 entries in the order they are stored
    bool operator==(const QuantTable& other) const {
      return precision == other.precision && zigzag == other.zigzag;
    }
  };
  int frame_marker = 0;  // 0xC0 baseline, 0xC1 extended, 0xC2 progressive
  int width = 0, height = 0;
  std::vector<Component> components;
  std::map<int, QuantTable> quant_tables;
  std::map<std::pair<int, int>, std::string> huffman_tables;  // (class, id) -> counts and values
  std::vector<Scan> scans;
  int restart_interval = -1;  // -1: no DRI marker
  int restart_markers = 0;    // RSTn markers met in the scans
};

inline JpegLayout read_layout(const std::string& bytes) {
  JpegLayout layout;
  MarkerWalk walk = walk_markers(bytes);
  layout.restart_markers = walk.restart_markers;
  for (const Segment& segment : walk.segments) {
    const std::string& data = segment.data;
    // A segment shorter than its own fields claim makes at() throw, so a malformed file ends the
    // test instead of giving stray numbers.
    auto at = [&](std::size_t i) -> unsigned { return static_cast<unsigned char>(data.at(i)); };
    const int code = segment.code;
    // Other frame types are passed over and leave frame_marker at 0.
    if (code >= 0xC0 && code <= 0xC2) {
      layout.frame_marker = code;
      layout.height = static_cast<int>((at(1) << 8) | at(2));
      layout.width = static_cast<int>((at(3) << 8) | at(4));
      for (unsigned c = 0, n = at(5); c < n; ++c) {
        // Precision, height, width and count fill the first six bytes, then each component has
        // three; a sampling byte of 0x21 gives h = 2 and v = 1.
        std::size_t q = 6 + 3 * c;
        layout.components.push_back({static_cast<int>(at(q)), static_cast<int>(at(q + 1) >> 4),
                                     static_cast<int>(at(q + 1) & 15),
                                     static_cast<int>(at(q + 2))});
      }
    } else if (code == 0xDB) {
      // One segment may hold several tables, so the loop runs until the data is used up: 65 bytes
      // for an 8-bit table, 129 for a 16-bit one. A later table with the same id replaces the
      // earlier.
      for (std::size_t p = 0; p < data.size();) {
        JpegLayout::QuantTable table{static_cast<int>(at(p) >> 4), {}};
        int id = static_cast<int>(at(p) & 15);
        ++p;
        for (int k = 0; k < 64; ++k) {
          table.zigzag.push_back(table.precision ? (at(p) << 8) | at(p + 1) : at(p));
          p += table.precision ? 2 : 1;
        }
        layout.quant_tables[id] = table;
      }
    } else if (code == 0xC4) {
      for (std::size_t p = 0; p < data.size();) {
        std::pair<int, int> key{static_cast<int>(at(p) >> 4), static_cast<int>(at(p) & 15)};
        std::size_t values = 0;
        for (int k = 1; k <= 16; ++k) values += at(p + k);
        // The byte with class and id is left out of the stored string. With 12 values the string
        // has 16 + 12 = 28 bytes and p moves on by 29.
        layout.huffman_tables[key] = data.substr(p + 1, 16 + values);
        p += 17 + values;
      }
    } else if (code == 0xDD) {
      layout.restart_interval = static_cast<int>((at(0) << 8) | at(1));
    } else if (code == 0xDA) {
      JpegLayout::Scan scan;
      unsigned n = at(0);
      for (unsigned c = 0; c < n; ++c)
        scan.component_ids.push_back(static_cast<int>(at(1 + 2 * c)));
      // Each component takes two bytes, of which the table selectors are not kept; with three
      // components the spectral range starts at byte 7.
      std::size_t q = 1 + 2 * n;
      scan.ss = static_cast<int>(at(q));
      scan.se = static_cast<int>(at(q + 1));
      scan.ah = static_cast<int>(at(q + 2) >> 4);
      scan.al = static_cast<int>(at(q + 2) & 15);
      layout.scans.push_back(scan);
    }
  }
  return layout;
}

// The natural (row by row) position of each zigzag position.
constexpr int kNaturalOrder[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

}  // namespace compressor_test
