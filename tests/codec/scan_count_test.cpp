/*
 * Checks count_scans against JPEG data held in memory. A test builds its bytes from marker
 * segments, or takes them from make_jpeg, and passes them to scans_of, which lets count_scans pull
 * them through the read_string callback. Results are compared with fixed counts, so a change in
 * how markers are walked shows up as a wrong number.
 */
#include "codec/scan_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/support/jpeg_fixtures.h"

namespace {

std::size_t read_string(void* source, std::uint64_t offset, unsigned char* buffer,
                        std::size_t count) {
  const std::string& data = *static_cast<const std::string*>(source);
  // Reading at or past the end gives 0, and the early return keeps the subtraction below from
  // wrapping.
  if (offset >= data.size()) return 0;
  // A read that crosses the end is short: 4 bytes asked at offset 8 of 10 give 2.
  std::size_t n = std::min<std::size_t>(count, data.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, data.data() + offset, n);
  return n;
}

// The callback gets the address of this call's own copy of data, which lives until count_scans
// returns.
int scans_of(std::string data, int stop_after = 1000) {
  return count_scans(read_string, &data, stop_after);
}

std::string segment(int marker, const std::string& body) {
  // The length counts its own two bytes but not the marker, high byte first: a 6-byte body gives
  // 00 08. Bodies over 65533 bytes do not fit.
  std::size_t length = body.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length & 0xFF)} +
         body;
}

const std::string kSoi = "\xFF\xD8";
const std::string kEoi = "\xFF\xD9";
// The explicit size keeps the zero bytes, at which a plain literal would end.
const std::string kSos = segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));

struct CountCase {
  const char* name;
  std::string data;
  // -1 where the data does not begin with a start of image.
  int scans;
};

TEST(CountScans, WalksMarkersAsTheLibraryDoes) {
  // 65533 + 2 is 65535, the largest length the field can hold.
  const std::string big_app = segment(0xE1, std::string(65533, '\xFF'));  // over a buffer's end
  const CountCase cases[] = {
      {"no start of image", "\xFF\xD9" + kSos, -1},
      {"empty", "", -1},
      {"start and end only", kSoi + kEoi, 0},
      {"two scans", kSoi + kSos + "\x12\x34" + kSos + "\x56" + kEoi, 2},
      {"stuffed bytes and restarts inside the data",
       kSoi + kSos + "\x12\xFF\x00\xFF\xD0\x34\xFF\xD7" + kEoi, 1},
      {"fill bytes before a marker", kSoi + kSos + "\x12\xFF\xFF\xFF" + kSos.substr(1) + kEoi, 2},
      {"a start of scan inside a segment is no scan",
       kSoi + segment(0xFE, "\xFF\xDA\x00\x08") + kSos + kEoi, 1},
      {"a scan's header is skipped by its length",
       kSoi + segment(0xDA, "\x01\xFF\xDA\x00\x3F\x00") + kEoi, 1},
      {"bytes between markers", kSoi + "junk" + kSos + "\x01" + kEoi, 1},
      {"nothing after the end of image counts", kSoi + kSos + kEoi + kSos + kSos, 1},
      {"cut in a length", kSoi + kSos + "\xFF\xC4\x00", 1},
      {"cut in the data", kSoi + kSos + "\x12\x34", 1},
      {"a length below two ends the walk", kSoi + "\xFF\xFE\x00\x01" + kSos, 0},
      {"a segment over the buffer's end", kSoi + big_app + kSos + kSos + kEoi, 2},
      {"a segment longer than the data", kSoi + kSos + "\xFF\xE1\xFF\xFF" + kSos, 1},
      {"restart and temporary markers between segments",
       kSoi + "\xFF\xD0\xFF\x01" + kSos + kEoi, 1},
  };
  for (const CountCase& c : cases) EXPECT_EQ(scans_of(c.data), c.scans) << c.name;
}

// The count ends at stop_after + 1, enough to tell that the limit was passed; 20000 scans with a
// limit of 20000 are counted in full.
TEST(CountScans, StopsOneBeyondTheLimit) {
  std::string data = kSoi;
  for (int i = 0; i < 20000; ++i) data += kSos + "\x01";
  data += kEoi;
  EXPECT_EQ(scans_of(data, 1000), 1001);
  EXPECT_EQ(scans_of(data, 19999), 20000);
  EXPECT_EQ(scans_of(data, 20000), 20000);
  EXPECT_EQ(scans_of(data, 0), 1);
}

TEST(CountScans, AgreesWithTheLibraryOnRealFiles) {
  struct FileCase {
    const char* name;
    bool progressive;
    int components;
    int scans;
  };
  const FileCase cases[] = {
      {"baseline colour", false, 3, 1},
      {"progressive colour", true, 3, 10},
      {"progressive gray", true, 1, 6},
  };
  for (const FileCase& c : cases) {
    FixtureImage image;
    image.width = 300;
    image.height = 200;
    image.progressive = c.progressive;
    image.components = c.components;
    if (c.components == 1) image.jpeg_space = JCS_GRAYSCALE;
    // Marker bytes inside a comment: taken for real ones, they would add a scan or end the count
    // early.
    image.comments = {std::string("\xFF\xDA\xFF\xD9", 4)};
    EXPECT_EQ(scans_of(make_jpeg(image)), c.scans) << c.name;
  }
}

}  // namespace
