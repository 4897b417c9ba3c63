/*
 * Tests the readers for single switch values and the banner that is printed once. The number
 * readers hold an oversized value at the type's limit, but a restart interval beyond its range is
 * refused. The banner test works on the global shared_run, so it clears banner_shown before and
 * after itself.
 */
#include "frontend/switch_values.h"

#include <gtest/gtest.h>

#include <climits>

#include "frontend/run_state.h"
#include "tests/support/in_process.h"

namespace {

class SwitchValuesTest : public testing::Test, protected CompressObject {};

// Leading blanks are skipped and reading stops at the first character that is no digit, so " -3x"
// is -3.
TEST_F(SwitchValuesTest, IntegersAsPercentDReadsThemHeldAtTheLimits) {
  const struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"75", true, 75},        {" -3x", true, -3},          {"+8", true, 8},
      {"x1", false, 0},        {"", false, 0},              {"-", false, 0},
      {"4294967296", true, INT_MAX}, {"-99999999999", true, INT_MIN},
  };
  for (const auto& c : cases) {
    int value = 0;
    EXPECT_EQ(read_int_value(c.text, &value), c.ok) << c.text;
    // After a refusal nothing is expected of the value.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST_F(SwitchValuesTest, MemoryLimitCountsThousandsOrMillions) {
  const struct {
    const char* text;
    bool ok;
    long bytes;
  } cases[] = {
      {"4000", true, 4000000},       {"4m", true, 4000000},        {"4M", true, 4000000},
      {"512", true, 512000},         {"512k", true, 512000},       {"0", true, 0},
      {"m", false, 0},               {"99999999999999999999m", true, LONG_MAX},
  };
  for (const auto& c : cases) {
    // No row yields -7, so finding it again shows that a refused text left the limit alone.
    cinfo.mem->max_memory_to_use = -7;
    EXPECT_EQ(set_memory_limit(common(), c.text), c.ok) << c.text;
    EXPECT_EQ(cinfo.mem->max_memory_to_use, c.ok ? c.bytes : -7) << c.text;
  }
}

TEST_F(SwitchValuesTest, RestartInRowsOrBlocks) {
  cinfo.restart_interval = 9;
  ASSERT_TRUE(set_restart_interval(&cinfo, "2"));
  EXPECT_EQ(cinfo.restart_in_rows, 2);
  EXPECT_EQ(cinfo.restart_interval, 9u) << "rows leave the block interval alone";
  ASSERT_TRUE(set_restart_interval(&cinfo, "16B"));
  EXPECT_EQ(cinfo.restart_interval, 16u);
  // The library gives a nonzero row count priority over the block interval, so a block setting
  // must clear it.
  EXPECT_EQ(cinfo.restart_in_rows, 0);
  ASSERT_TRUE(set_restart_interval(&cinfo, "65535b"));
  EXPECT_EQ(cinfo.restart_interval, 65535u);
  for (const char* bad : {"65536", "-1", "b", "99999999999999999999"}) {
    EXPECT_FALSE(set_restart_interval(&cinfo, bad)) << bad;
  }
}

TEST(ShowBannerOnce, PrintsTitleAndNoticeOnlyOnce) {
  shared_run.banner_shown = false;
  testing::internal::CaptureStderr();
  show_banner_once("tool JPEG thing", "Notice.");
  show_banner_once("tool JPEG thing", "Notice.");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("tool JPEG thing, build ", 0), 0u) << err;
  EXPECT_NE(err.find(" (libjpeg API 62)\nNotice.\n"), std::string::npos) << err;
  // The title starts at position 0, so a match from 1 on would be a second printing.
  EXPECT_EQ(err.find("tool", 1), std::string::npos) << "printed twice: " << err;
  shared_run.banner_shown = false;
}

}  // namespace
