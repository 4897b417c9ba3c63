#include "codec/input_limits.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <string>
#include <thread>

#include "codec/addon_messages.h"
#include "codec/progress.h"
#include "tests/support/escaping_errors.h"
#include "tests/support/hostile_jpegs.h"
#include "tests/support/in_process.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/jpeg_markers.h"
#include "tests/support/run_program.h"

namespace {

// How far one input got through the library under the checks.
struct Outcome {
  int error_code = 0;  // the message code that ended it; 0 when it was read whole
  std::string message;
  long warnings = 0;
  int scans = 0;
};

enum class Reading { Coefficients, Pixels };

// Where the input comes from: a regular file, or a pipe, whose size and scans cannot
// be known before it is read.
enum class Source { File, Pipe };

// The bytes of path through a pipe that a thread fills; the reader drains it before
// it closes, so the writer never meets a closed pipe.
class PipedFile {
 public:
  explicit PipedFile(const std::string& path) : bytes_(read_file(path)) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    stream_ = ::fdopen(ends[0], "rb");
    writer_ = std::thread([this, fd = ends[1]] {
      for (std::size_t at = 0; at < bytes_.size();) {
        ssize_t put = ::write(fd, bytes_.data() + at, bytes_.size() - at);
        if (put <= 0) break;
        at += static_cast<std::size_t>(put);
      }
      ::close(fd);
    });
  }
  ~PipedFile() {
    char sink[4096];
    while (stream_ != nullptr && std::fread(sink, 1, sizeof sink, stream_) > 0) {
    }
    if (writer_.joinable()) writer_.join();
    if (stream_ != nullptr) std::fclose(stream_);
  }
  PipedFile(const PipedFile&) = delete;
  PipedFile& operator=(const PipedFile&) = delete;

  std::FILE* stream() const { return stream_; }

 private:
  std::string bytes_;
  std::FILE* stream_ = nullptr;
  std::thread writer_;
};

// The limits the reads below are checked against.
InputLimits limits_in_force = kDefaultInputLimits;

// Holds the setjmp, so that nothing it keeps past an error lives in its own frame.
void read_stream_checked(std::FILE* input, Reading reading, int trace_level, Outcome* outcome) {
  jpeg_decompress_struct cinfo;
  EscapingErrors jerr;
  cinfo.err = escaping_errors(&jerr);
  leave_out_library_lines(&jerr);
  jerr.pub.trace_level = trace_level;
  jpeg_create_decompress(&cinfo);
  install_addon_messages(&jerr.pub);
  ProgressMonitor monitor;
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
  if (setjmp(jerr.escape) == 0) {
    jpeg_stdio_src(&cinfo, input);
    jpeg_read_header(&cinfo, TRUE);
    refuse_input_beyond_limits(&cinfo, input, limits_in_force);
    if (reading == Reading::Coefficients) {
      start_input_watch(&cinfo, &monitor, limits_in_force.scan_limit);
      jpeg_read_coefficients(&cinfo);
    } else {
      start_progress_display(common, &monitor, false, limits_in_force.scan_limit);
      jpeg_start_decompress(&cinfo);
      std::string row(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components, 0);
      JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row.data())};
      while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
  } else {
    outcome->error_code = jerr.pub.msg_code;
    outcome->message = jerr.message;
  }
  outcome->warnings = jerr.pub.num_warnings;
  outcome->scans = cinfo.input_scan_number;
  jpeg_destroy_decompress(&cinfo);
}

// Reads path as the programs do: the header, the checks before decoding, then the
// coefficients (watched by an input-only monitor) or the pixels (under the percent
// display).
Outcome read_checked(const std::string& path, Reading reading, int trace_level = 0,
                     Source source = Source::File) {
  Outcome outcome;
  testing::internal::CaptureStderr();  // the percent display
  if (source == Source::Pipe) {
    PipedFile piped(path);
    read_stream_checked(piped.stream(), reading, trace_level, &outcome);
  } else {
    std::FILE* input = std::fopen(path.c_str(), "rb");
    read_stream_checked(input, reading, trace_level, &outcome);
    std::fclose(input);
  }
  testing::internal::GetCapturedStderr();
  return outcome;
}

using hostile::progressive_with_scans;

class InputLimitsTest : public testing::Test {
 protected:
  void TearDown() override { limits_in_force = kDefaultInputLimits; }

  std::string file(const std::string& name, const std::string& bytes) const {
    dir.write(name, bytes);
    return dir.file(name);
  }

  TempDir dir;
};

TEST_F(InputLimitsTest, LeastCodedBytesIsOneBitPerBlockOfEveryComponent) {
  FixtureImage image;  // YCbCr with 2x2 luma sampling
  std::string jpeg = make_jpeg(image);
  struct SizeCase {
    int width, height;
    std::uint64_t least;
  };
  const SizeCase cases[] = {
      {16, 16, 1},  // 4 + 1 + 1 blocks
      {17, 9, 2},   // luma 3x2, chroma 2x1 each: 10 blocks
      {65500, 65500, (8188ull * 8188 + 2 * 4094ull * 4094 + 7) / 8},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    DecompressObject sized(with_frame_size(jpeg, c.width, c.height));
    EXPECT_EQ(least_coded_bytes(&sized.cinfo), c.least);
  }
}

TEST_F(InputLimitsTest, SizeBombIsRefusedWithBothSizes) {
  std::string bomb = with_frame_size(make_jpeg(FixtureImage{}), 65500, 65500);
  Outcome outcome = read_checked(file("bomb.jpg", bomb), Reading::Coefficients);
  EXPECT_EQ(outcome.error_code, InputSmallerThanFrame);
  EXPECT_EQ(outcome.message, "65500x65500 image needs at least 12570627 bytes, the file has " +
                                 std::to_string(bomb.size()) +
                                 ": damaged or not a whole JPEG file");
}

// Trailing bytes after the image make the file as large as wanted.
TEST_F(InputLimitsTest, TheLeastSizeItselfPasses) {
  std::string jpeg = with_frame_size(make_jpeg(FixtureImage{}), 800, 800);
  const std::uint64_t least = (100 * 100 + 2 * 50 * 50 + 7) / 8;
  ASSERT_LT(jpeg.size(), least);
  std::string padded = jpeg + std::string(least - jpeg.size(), '\0');
  EXPECT_EQ(read_checked(file("a.jpg", padded), Reading::Coefficients).error_code, 0);
  padded.pop_back();
  EXPECT_EQ(read_checked(file("b.jpg", padded), Reading::Coefficients).error_code, InputSmallerThanFrame);
}

struct CutCase {
  const char* name;
  bool progressive;
  int percent_kept;
};

// A photo cut short is damaged, not hostile: it still decodes, with the library's
// warning.
TEST_F(InputLimitsTest, PhotosCutShortStillDecode) {
  const CutCase cases[] = {
      {"sequential, 90 %", false, 90},
      {"sequential, 10 %", false, 10},
      {"progressive, 90 %", true, 90},
      {"progressive, 10 %", true, 10},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureImage image;
    image.width = 640;
    image.height = 480;
    image.progressive = c.progressive;
    std::string jpeg = make_jpeg(image);
    std::string cut = jpeg.substr(0, jpeg.size() * c.percent_kept / 100);
    for (Reading reading : {Reading::Coefficients, Reading::Pixels}) {
      Outcome outcome = read_checked(file("cut.jpg", cut), reading);
      EXPECT_EQ(outcome.error_code, 0) << outcome.message;
      EXPECT_GT(outcome.warnings, 0);
    }
  }
}

// True when the size check lets input through after its header; arithmetic_coded
// marks the frame so, whatever its marker said.
bool passes_size_check(std::FILE* input, bool arithmetic_coded) {
  jpeg_decompress_struct cinfo;
  EscapingErrors jerr;
  cinfo.err = escaping_errors(&jerr);
  jpeg_create_decompress(&cinfo);
  if (setjmp(jerr.escape) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_stdio_src(&cinfo, input);
  jpeg_read_header(&cinfo, TRUE);
  if (arithmetic_coded) cinfo.arith_code = TRUE;
  refuse_input_smaller_than_frame(&cinfo, input);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

TEST_F(InputLimitsTest, InputsOfUnknownSizeAndArithmeticCodingAreNotChecked) {
  std::string bomb = with_frame_size(make_jpeg(FixtureImage{}), 65500, 65500);
  std::FILE* regular = std::fopen(file("bomb.jpg", bomb).c_str(), "rb");
  EXPECT_FALSE(passes_size_check(regular, false));
  std::rewind(regular);
  EXPECT_TRUE(passes_size_check(regular, true));  // a block may cost less than a bit
  std::fclose(regular);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], bomb.data(), bomb.size()), static_cast<ssize_t>(bomb.size()));
  ::close(ends[1]);
  std::FILE* pipe_input = ::fdopen(ends[0], "rb");
  EXPECT_TRUE(passes_size_check(pipe_input, false));
  std::fclose(pipe_input);
}

struct ScanCase {
  const char* name;
  int ac_scans;  // after the DC scan
  int limit;
  int error_code;
};

// A regular file is refused from its markers before the library decodes a scan; a
// pipe by the monitor, before the data of the first scan beyond the limit.
TEST_F(InputLimitsTest, ScansBeyondTheLimitAreRefusedBeforeTheirData) {
  const ScanCase cases[] = {
      {"1,000 scans under the default", 999, kDefaultInputLimits.scan_limit, 0},
      {"1,001 scans under the default", 1000, kDefaultInputLimits.scan_limit, TooManyScans},
      {"20,000 scans", 19999, kDefaultInputLimits.scan_limit, TooManyScans},
      {"20,000 scans without a limit", 19999, 0, 0},
      {"3 scans under a limit of 2", 2, 2, TooManyScans},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = file("scans.jpg", progressive_with_scans(16, 16, c.ac_scans));
    limits_in_force.scan_limit = c.limit;
    for (Source source : {Source::File, Source::Pipe}) {
      for (Reading reading : {Reading::Coefficients, Reading::Pixels}) {
        SCOPED_TRACE(source == Source::File ? "file" : "pipe");
        auto start = std::chrono::steady_clock::now();
        Outcome outcome = read_checked(path, reading, 0, source);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(outcome.error_code, c.error_code) << outcome.message;
        EXPECT_EQ(outcome.warnings, 0);
        if (c.error_code == 0) {
          EXPECT_EQ(outcome.scans, c.ac_scans + 1);
          continue;
        }
        EXPECT_EQ(outcome.scans, source == Source::File ? 1 : c.limit + 1);
        EXPECT_EQ(outcome.message,
                  "Too many scans: more than " + std::to_string(c.limit) + " in this file");
        EXPECT_LT(seconds, 0.5);
      }
    }
  }
}

// 20,000 scans without data over a frame of a million blocks: a file no larger than
// its frame needs, refused before the coefficients take any memory.
TEST_F(InputLimitsTest, ScanBombOfALargeFrameIsRefusedBeforeDecoding) {
  std::string bomb = hostile::scan_bomb();
  ASSERT_LT(bomb.size(), 210'000u);
  auto start = std::chrono::steady_clock::now();
  Outcome outcome = read_checked(file("bomb.jpg", bomb), Reading::Coefficients);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(outcome.error_code, TooManyScans);
  EXPECT_EQ(outcome.scans, 1);
  EXPECT_LT(seconds, 0.1);
}

// Tracing switches the percent off, not the watch of a pipe.
TEST_F(InputLimitsTest, ScanLimitHoldsWithTracingOn) {
  std::string path = file("scans.jpg", progressive_with_scans(16, 16, 5000));
  Outcome outcome = read_checked(path, Reading::Pixels, /*trace_level=*/1, Source::Pipe);
  EXPECT_EQ(outcome.error_code, TooManyScans);
}

// A photo of the library's standard progression has 10 scans.
TEST_F(InputLimitsTest, HonestProgressiveFileUpToItsScanCount) {
  FixtureImage image;
  image.width = 100;
  image.height = 60;
  image.progressive = true;
  std::string path = file("p.jpg", make_jpeg(image));
  limits_in_force.scan_limit = 10;
  EXPECT_EQ(read_checked(path, Reading::Pixels).error_code, 0);
  limits_in_force.scan_limit = 9;
  EXPECT_EQ(read_checked(path, Reading::Pixels).error_code, TooManyScans);
}

}  // namespace
