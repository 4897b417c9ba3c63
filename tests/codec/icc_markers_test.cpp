// The APP2 markers that carry an input's colour profile: where they go, how the
// profile is cut, and the refusal of one too long for 255 markers.
#include "codec/icc_markers.h"
#include "codec/addon_messages.h"
#include "tests/support/jpeg_maker.h"
#include "tests/support/jpeg_markers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {


// A marker's length field reaches 65535 and counts its own 2 bytes; the 12-byte tag, the number
// and the count take 14 more, which leaves 65519.
constexpr std::size_t kChunk = 65519;

// A 16x8 gray JPEG file in memory with profile written after jpeg_start_compress.
std::string compress_with_profile(const std::string& profile) {
  FixtureImage image;
  image.height = 8;
  image.components = 1;
  image.h_samp = image.v_samp = 1;
  image.quality = 75;
  image.pixels.assign(16 * 8, 0x80);
  image.after_header = [&profile](j_compress_ptr cinfo) {
    // Installed ahead of the write, so that the refusal of a long profile finds its text.
    install_addon_messages(cinfo->err);
    write_icc_markers(cinfo, reinterpret_cast<const JOCTET*>(profile.data()),
                      static_cast<unsigned>(profile.size()));
  };
  return make_jpeg(image);
}

std::string profile_of(std::size_t bytes) {
  std::string profile(bytes, '\0');
  // i * 131 alone would repeat every 256 bytes; adding i / 251 breaks that, so misplaced bytes
  // show in the comparison.
  for (std::size_t i = 0; i < bytes; ++i) profile[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return profile;
}

TEST(IccMarkers, ProfileIsCutIntoNumberedMarkersRightAfterTheJfifMarker) {
  for (std::size_t bytes : {std::size_t{1}, kChunk, kChunk + 1, 3 * kChunk - 7, 255 * kChunk}) {
    SCOPED_TRACE(bytes);
    const std::string profile = profile_of(bytes);
    std::vector<Segment> segments = header_segments(compress_with_profile(profile));
    ASSERT_GE(segments.size(), 2u);
    EXPECT_EQ(segments[0].code, 0xE0);
    // Rounded up: kChunk + 1 bytes need 2 markers, the second holding a single byte.
    std::size_t markers = (bytes + kChunk - 1) / kChunk;
    std::string joined;
    for (std::size_t n = 1; n <= markers; ++n) {
      const Segment& segment = segments.at(n);
      ASSERT_EQ(segment.code, 0xE2);
      // The explicit length keeps the tag's closing NUL, which a plain literal would drop.
      ASSERT_EQ(segment.data.substr(0, 12), std::string("ICC_PROFILE\0", 12));
      // Numbers start at 1 and reach 255, which a signed char would turn negative.
      EXPECT_EQ(static_cast<unsigned char>(segment.data[12]), n);
      EXPECT_EQ(static_cast<unsigned char>(segment.data[13]), markers);
      EXPECT_EQ(segment.data.size() - 14, n < markers ? kChunk : bytes - (markers - 1) * kChunk);
      joined += segment.data.substr(14);
    }
    EXPECT_TRUE(joined == profile);
    EXPECT_NE(segments.at(markers + 1).code, 0xE2);
  }
}

TEST(IccMarkers, NoProfileWritesNoMarker) {
  for (const Segment& segment : header_segments(compress_with_profile("")))
    EXPECT_NE(segment.code, 0xE2);
}

// One byte past 255 full markers would need a 256th, and the number and the count have one byte
// each.
TEST(IccMarkers, ProfileBeyond255MarkersEndsTheRun) {
  EXPECT_EXIT(compress_with_profile(profile_of(255 * kChunk + 1)), testing::ExitedWithCode(1),
              "^ICC profile too large for JPEG markers\n$");
}

}  // namespace
