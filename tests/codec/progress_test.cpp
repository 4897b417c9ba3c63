/*
 * Checks the percent display by the exact text that reaches the error stream. Most tests set the
 * counters of the library's progress hook by hand and draw once; others decode a real image, so
 * that the library drives the hook and its messages mix with the percent. A display has to be
 * started before passes are announced or drawn. What is on the line is remembered outside the
 * monitor, so it can carry over from one test to the next.
 */
#include "codec/progress.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/in_process.h"
#include "tests/support/jpeg_fixtures.h"

namespace {

class ProgressTest : public testing::Test, protected CompressObject {
 protected:
  // Draws once with the given counters and returns what reached the error stream.
  std::string draw(long counter, long limit, int completed, int total) {
    monitor.hook.pass_counter = counter;
    monitor.hook.pass_limit = limit;
    monitor.hook.completed_passes = completed;
    monitor.hook.total_passes = total;
    // Capturing starts just before the draw and ends right after it, so each result holds the
    // output of one call.
    testing::internal::CaptureStderr();
    show_progress(common());
    return testing::internal::GetCapturedStderr();
  }

  ProgressMonitor monitor;
};

TEST_F(ProgressTest, OnePassFormAndRepeatSuppression) {
  start_progress_display(common(), &monitor, false);
  ASSERT_EQ(cinfo.progress, &monitor.hook);
  EXPECT_EQ(draw(0, 10, 0, 1), "\r   0% ");
  EXPECT_EQ(draw(0, 10, 0, 1), "");
  // One of three is 33.3 percent, shown rounded down in a field three characters wide.
  EXPECT_EQ(draw(1, 3, 0, 1), "\r  33% ");
  EXPECT_EQ(draw(10, 10, 0, 1), "\r 100% ");
}

TEST_F(ProgressTest, PassFormCountsLibraryAndModulePasses) {
  start_progress_display(common(), &monitor, false);
  announce_extra_pass(common());
  // The library's two passes and the announced one make three. Finishing the extra pass counts it
  // as done, so the library's first pass, with none completed, is then shown as 2/3.
  EXPECT_EQ(draw(0, 100, 0, 2), "\rPass 1/3:   0% ");
  finish_extra_pass(common());
  EXPECT_EQ(draw(50, 100, 0, 2), "\rPass 2/3:  50% ");
  EXPECT_EQ(draw(99, 100, 1, 2), "\rPass 3/3:  99% ");
}

TEST_F(ProgressTest, NewPassAtTheSamePercentDrawsNothing) {
  start_progress_display(common(), &monitor, false);
  EXPECT_EQ(draw(100, 100, 0, 2), "\rPass 1/2: 100% ");
  // Only the percent decides whether to redraw: the line still reads 1/2 although the second pass
  // has begun.
  EXPECT_EQ(draw(100, 100, 1, 2), "");
}

TEST_F(ProgressTest, ModuleRowReportsGoThroughTheHook) {
  start_progress_display(common(), &monitor, false);
  announce_extra_pass(common());
  monitor.hook.total_passes = 1;
  monitor.hook.completed_passes = 0;
  testing::internal::CaptureStderr();
  // The row and row count become the pass counters, so 1 of 4 gives 25%; the total is the
  // library's one pass plus the announced one.
  report_extra_pass_row(common(), 1, 4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\rPass 1/2:  25% ");
}

TEST_F(ProgressTest, EndWipesTheLine) {
  start_progress_display(common(), &monitor, false);
  testing::internal::CaptureStderr();
  end_progress_display(common(), false);
  // The blanks cover the old text and the second carriage return leaves the cursor at the start of
  // the line.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\r                \r");
}

TEST_F(ProgressTest, TracingTurnsTheDisplayOff) {
  // Set before the start call, which decides there whether to install the hook. The calls below
  // must then cope with a null progress pointer.
  jerr.trace_level = 1;
  start_progress_display(common(), &monitor, false);
  EXPECT_EQ(cinfo.progress, nullptr);
  testing::internal::CaptureStderr();
  announce_extra_pass(common());
  report_extra_pass_row(common(), 1, 2);
  finish_extra_pass(common());
  end_progress_display(common(), false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Decodes jpeg under the percent display with print_library_message as the error
// manager's output; returns what reached the error stream.
std::string decode_with_display(const std::string& jpeg, bool quiet = false) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  // Has to follow jpeg_std_error, which fills in every handler and would put the default one back.
  jerr.output_message = print_library_message;
  jpeg_create_decompress(&cinfo);
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
  ProgressMonitor monitor;
  testing::internal::CaptureStderr();
  // Has to follow jpeg_create_decompress, which clears the object and with it the progress
  // pointer.
  start_progress_display(common, &monitor, quiet);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  std::string row(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components, 0);
  // One row buffer serves every scanline, since only the error stream matters here.
  JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row.data())};
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
  jpeg_finish_decompress(&cinfo);
  end_progress_display(common, quiet);
  jpeg_destroy_decompress(&cinfo);
  return testing::internal::GetCapturedStderr();
}

const std::string kWipe = "\r                \r";

TEST(LibraryMessage, WipesThePercentFirstAndThePercentComesBack) {
  FixtureImage image;
  image.width = 200;
  image.height = 200;
  std::string jpeg = make_jpeg(image);
  // With half the data gone the library warns, supplies an end marker of its own and decodes on,
  // so the percent is drawn both before and after the message.
  std::string shown = decode_with_display(jpeg.substr(0, jpeg.size() / 2));
  const std::string message = "Premature end of JPEG file\n";
  std::size_t at = shown.find(message);
  ASSERT_NE(at, std::string::npos) << shown;
  // Keeps the subtraction below from wrapping round when the message comes too early.
  ASSERT_GE(at, kWipe.size());
  EXPECT_EQ(shown.substr(at - kWipe.size(), kWipe.size()), kWipe);
  EXPECT_EQ(shown.find("% Premature"), std::string::npos);
  EXPECT_NE(shown.rfind('%', at), std::string::npos);  // drawn before
  EXPECT_NE(shown.find('%', at), std::string::npos);   // and again after
}

TEST(LibraryMessage, WithoutThePercentOnTheLineJustTheMessage) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
  testing::internal::CaptureStderr();
  // Its wipe is part of the expected text. The line is then known to be empty, so the message must
  // not add a second wipe.
  end_progress_display(common, false);  // whatever an earlier test left on the line
  jerr.msg_code = JWRN_JPEG_EOF;
  print_library_message(common);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), kWipe + "Premature end of JPEG file\n");
  jpeg_destroy_decompress(&cinfo);
}

// The decompressor's monitor stays to watch the input, but draws nothing.
TEST(InputWatch, DrawsNothing) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  ProgressMonitor monitor;
  start_input_watch(&cinfo, &monitor, 0);
  ASSERT_EQ(cinfo.progress, &monitor.hook);
  // With tracing on, a decompressor still gets its hook, unlike the compressor in the tracing test
  // above.
  jerr.trace_level = 1;
  ProgressMonitor traced;
  start_progress_display(reinterpret_cast<j_common_ptr>(&cinfo), &traced, false);
  ASSERT_EQ(cinfo.progress, &traced.hook);
  // The second start replaced the first hook, so each is put back in turn. One of two would be 50%
  // on an ordinary display.
  for (ProgressMonitor* m : {&monitor, &traced}) {
    cinfo.progress = &m->hook;
    m->hook.pass_counter = 1;
    m->hook.pass_limit = 2;
    testing::internal::CaptureStderr();
    show_progress(reinterpret_cast<j_common_ptr>(&cinfo));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  jpeg_destroy_decompress(&cinfo);
}

// -quiet: nothing drawn or wiped, while a decompression object's input is still
// watched.
TEST(QuietRun, ShowsNothingButStillWatchesTheInput) {
  FixtureImage image;
  image.width = 64;
  image.height = 64;
  image.progressive = true;
  // Even the closing wipe must be missing, which is why the helper passes the quiet flag to the
  // end call as well as the start.
  EXPECT_EQ(decode_with_display(make_jpeg(image), /*quiet=*/true), "");
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  ProgressMonitor monitor;
  start_progress_display(reinterpret_cast<j_common_ptr>(&cinfo), &monitor, /*quiet=*/true);
  EXPECT_EQ(cinfo.progress, &monitor.hook);
  jpeg_destroy_decompress(&cinfo);
}

}  // namespace
