#include "frontend/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ProgressTest : public testing::Test {
 protected:
  void SetUp() override {
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
  }
  void TearDown() override { jpeg_destroy_compress(&cinfo); }

  j_common_ptr common() { return reinterpret_cast<j_common_ptr>(&cinfo); }

  // Draws once with the given counters and returns what reached the error stream.
  std::string draw(long counter, long limit, int completed, int total) {
    // These are the fields libjpeg itself would update while it works. Setting them directly makes
    // every drawn text predictable.
    monitor.hook.pass_counter = counter;
    monitor.hook.pass_limit = limit;
    monitor.hook.completed_passes = completed;
    monitor.hook.total_passes = total;
    testing::internal::CaptureStderr();
    show_progress(common());
    return testing::internal::GetCapturedStderr();
  }

  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  ProgressMonitor monitor;
};

TEST_F(ProgressTest, OnePassFormAndRepeatSuppression) {
  start_progress_display(common(), &monitor);
  ASSERT_EQ(cinfo.progress, &monitor.hook);
  EXPECT_EQ(draw(0, 10, 0, 1), "\r   0% ");
  // The same percent again must write nothing, which spares the terminal a redraw per row. Then 1
  // of 3 gives 33, rounded down.
  EXPECT_EQ(draw(0, 10, 0, 1), "");
  EXPECT_EQ(draw(1, 3, 0, 1), "\r  33% ");
  EXPECT_EQ(draw(10, 10, 0, 1), "\r 100% ");
}

TEST_F(ProgressTest, PassFormCountsLibraryAndModulePasses) {
  start_progress_display(common(), &monitor);
  // The module's pass is added to the library's two, hence "/3". Once it is finished it counts as
  // done, so with no library pass completed the display is at pass 2, and with one completed at
  // pass 3.
  announce_extra_pass(common());
  EXPECT_EQ(draw(0, 100, 0, 2), "\rPass 1/3:   0% ");
  finish_extra_pass(common());
  EXPECT_EQ(draw(50, 100, 0, 2), "\rPass 2/3:  50% ");
  EXPECT_EQ(draw(99, 100, 1, 2), "\rPass 3/3:  99% ");
}

TEST_F(ProgressTest, NewPassAtTheSamePercentDrawsNothing) {
  start_progress_display(common(), &monitor);
  EXPECT_EQ(draw(100, 100, 0, 2), "\rPass 1/2: 100% ");
  // The repeat check looks at the percent alone: the pass moved from 1 to 2, but 100 stayed 100.
  EXPECT_EQ(draw(100, 100, 1, 2), "");
}

TEST_F(ProgressTest, ModuleRowReportsGoThroughTheHook) {
  start_progress_display(common(), &monitor);
  announce_extra_pass(common());
  // One library pass and one announced pass make "1/2"; row 1 of 4 makes 25%.
  monitor.hook.total_passes = 1;
  monitor.hook.completed_passes = 0;
  testing::internal::CaptureStderr();
  report_extra_pass_row(common(), 1, 4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\rPass 1/2:  25% ");
}

TEST_F(ProgressTest, EndWipesTheLine) {
  start_progress_display(common(), &monitor);
  testing::internal::CaptureStderr();
  end_progress_display(common());
  // Spaces cover the old text and the second carriage return puts the cursor back at the start.
  // The wipe is written even though nothing was drawn in this test.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\r                \r");
}

TEST_F(ProgressTest, TracingTurnsTheDisplayOff) {
  // Must be set before the start, which is where the decision is made. No monitor is attached to
  // this compression object, and the later calls must cope with the null pointer.
  jerr.trace_level = 1;
  start_progress_display(common(), &monitor);
  EXPECT_EQ(cinfo.progress, nullptr);
  testing::internal::CaptureStderr();
  announce_extra_pass(common());
  report_extra_pass_row(common(), 1, 2);
  finish_extra_pass(common());
  end_progress_display(common());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
