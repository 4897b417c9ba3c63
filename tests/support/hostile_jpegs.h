// JPEG files made to cost a reader memory, time or disk: files of very many scans
// (frames far larger than their data come from with_frame_size).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/jpeg_markers.h"

namespace hostile {

// A marker segment: the marker, its length and body.
inline std::string segment(int marker, const std::string& body) {
  std::size_t length = body.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length & 0xFF)} +
         body;
}

// A progressive grayscale file whose DC scan is followed by ac_scans scans of all
// AC coefficients, each coding every block with the one-bit end-of-block code: a
// valid file of as many scans as wanted, each a dozen bytes.
inline std::string progressive_with_scans(int width, int height, int ac_scans) {
  std::string file = "\xFF\xD8";
  file += segment(0xDB, std::string(1, '\0') + std::string(64, '\1'));
  file += segment(0xC2, std::string{8, static_cast<char>(height >> 8), static_cast<char>(height),
                                    static_cast<char>(width >> 8), static_cast<char>(width), 1, 1,
                                    0x11, 0});
  // DC table 0: category 0 as "0". AC table 0: end of block as "0".
  file += segment(0xC4, std::string{0x00, 1} + std::string(15, '\0') + std::string(1, '\0'));
  file += segment(0xC4, std::string{0x10, 1} + std::string(15, '\0') + std::string(1, '\0'));
  long blocks = static_cast<long>((width + 7) / 8) * ((height + 7) / 8);
  // One zero bit per block, padded with one bits: never a 0xFF byte.
  std::string data(static_cast<std::size_t>(blocks / 8), '\0');
  if (blocks % 8 != 0) data += static_cast<char>(0xFF >> (blocks % 8));
  file += segment(0xDA, std::string{1, 1, 0x00, 0, 0, 0}) + data;
  for (int scan = 0; scan < ac_scans; ++scan)
    file += segment(0xDA, std::string{1, 1, 0x00, 1, 63, 0}) + data;
  return file + "\xFF\xD9";
}

// About 200 KB: 20,000 scans without data over a frame of a million blocks, so
// that the file is no smaller than its frame needs; a reader without a scan limit
// passes over every block in every scan.
inline std::string scan_bomb() {
  std::string bomb = progressive_with_scans(8192, 8192, 0);
  bomb.resize(bomb.rfind("\xFF\xDA") + 10);  // the DC scan's header, without its data
  for (int scan = 0; scan < 19999; ++scan) bomb += segment(0xDA, std::string{1, 1, 0x00, 1, 63, 0});
  return bomb + "\xFF\xD9";
}

}  // namespace hostile
