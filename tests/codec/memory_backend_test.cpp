#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec/jpeg.h"
#include "platform/platform.h"
#include "tests/codec/virtual_arrays.h"
#include "tests/support/in_process.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_mount.h"

namespace {

using namespace virtual_arrays;

constexpr long kLimit = 4'000'000;

// Arrays ten times the limit. 4000 samples is no multiple of the library's row
// alignment, so those rows are padded in memory but packed in the file.
constexpr ArrayCase kCases[] = {
    {"sample rows one at a time", Kind::Samples, 4000, 10000, 1},
    {"block rows in strips of four", Kind::Blocks, 625, 500, 4},
};

// What a child process reports about one round trip through a virtual array.
struct Outcome {
  int error_code;  // the library's msg_code; 0 when nothing was raised
  char message[JMSG_LENGTH_MAX];
  bool contents_intact;
  int names_in_folder;     // entries in the temporary folder while the array lives
  int files_from_folder;   // open descriptors on files in it, nameless ones included
  long peak_growth_bytes;  // resident high-water mark over the resident size at the start
};

// Differs between rows and between positions, with no period that could hide a row
// read back from the wrong place.
unsigned char byte_at(JDIMENSION row, long offset) {
  std::uint64_t position = std::uint64_t{row} << 32 | static_cast<std::uint64_t>(offset);
  return static_cast<unsigned char>((position * 0x9E3779B97F4A7C15u) >> 56);
}

void write_all_rows(j_common_ptr cinfo, const VirtualArray& array, const ArrayCase& c) {
  for (JDIMENSION start = 0; start < c.height; start += c.rows_per_access) {
    Strip strip = access_strip(cinfo, array, c, start, true);
    for (JDIMENSION i = 0; i < c.rows_per_access; i++) {
      unsigned char* row = strip.row(i);
      for (long offset = 0; offset < c.row_bytes(); offset++) row[offset] = byte_at(start + i, offset);
    }
  }
}

// Reads from the bottom up, so every strip but the last written comes back from the
// backing store when the array does not fit the limit.
bool all_rows_intact(j_common_ptr cinfo, const VirtualArray& array, const ArrayCase& c) {
  for (JDIMENSION start = c.height; start > 0;) {
    start -= c.rows_per_access;
    Strip strip = access_strip(cinfo, array, c, start, false);
    for (JDIMENSION i = 0; i < c.rows_per_access; i++) {
      const unsigned char* row = strip.row(i);
      for (long offset = 0; offset < c.row_bytes(); offset++)
        if (row[offset] != byte_at(start + i, offset)) return false;
    }
  }
  return true;
}

int names_in(const std::string& folder) {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    count++;
  return count;
}

int open_files_from(const std::string& folder) {
  std::error_code error;
  std::string prefix = std::filesystem::weakly_canonical(folder, error).string() + "/";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.compare(0, prefix.size(), prefix) == 0) count++;
  }
  return count;
}

long status_kilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string name = std::string(field) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, name.size(), name) == 0) return std::atol(line.c_str() + name.size());
  return -1;
}

// Holds the setjmp, so that nothing it keeps past an error lives in its own frame.
void round_trip(const ArrayCase& c, long limit, const std::string& temp_folder, Outcome* outcome) {
  jpeg_compress_struct cinfo;
  EscapingErrors jerr;
  j_common_ptr common = create_limited(&cinfo, &jerr, limit);
  if (setjmp(jerr.escape) == 0) {
    VirtualArray array = request_array(common, c);
    cinfo.mem->realize_virt_arrays(common);
    write_all_rows(common, array, c);
    outcome->names_in_folder = names_in(temp_folder);
    outcome->files_from_folder = open_files_from(temp_folder);
    outcome->contents_intact = all_rows_intact(common, array, c);
  } else {
    outcome->error_code = jerr.pub.msg_code;
    jerr.pub.format_message(common, outcome->message);
  }
  jpeg_destroy_compress(&cinfo);
}

// Runs the round trip in a child process with TMPDIR set to temp_folder: its peak
// memory is then its own, whatever earlier tests (or the sanitizer) left resident.
Outcome run_in_child(const ArrayCase& c, long limit, const std::string& temp_folder) {
  Outcome outcome{};
  outcome.error_code = INT_MIN;
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) {
    ADD_FAILURE() << "pipe failed";
    return outcome;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return outcome;
  }
  if (pid == 0) {
    ::close(pipe_ends[0]);
    ::setenv("TMPDIR", temp_folder.c_str(), 1);
    outcome = Outcome{};
    long resident_at_start = status_kilobytes("VmRSS");
    round_trip(c, limit, temp_folder, &outcome);
    outcome.peak_growth_bytes = (status_kilobytes("VmHWM") - resident_at_start) * 1024;
    bool sent = ::write(pipe_ends[1], &outcome, sizeof outcome) == sizeof outcome;
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  ssize_t got = ::read(pipe_ends[0], &outcome, sizeof outcome);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(got, static_cast<ssize_t>(sizeof outcome));
  return outcome;
}

// Decodes jpeg to 200 colours by two-pass quantization under the given memory limit;
// the library's message when that fails.
std::string decode_quantized(const std::string& jpeg, long limit, std::vector<unsigned char>* pixels) {
  EscapingDecompress job;
  jpeg_decompress_struct& cinfo = job.cinfo;
  if (setjmp(job.jerr.escape) == 0) {
    cinfo.mem->max_memory_to_use = limit;
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.quantize_colors = TRUE;
    cinfo.two_pass_quantize = TRUE;
    cinfo.desired_number_of_colors = 200;
    jpeg_start_decompress(&cinfo);
    pixels->resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels->data() + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
  }
  return job.jerr.message;
}

TEST(MemoryBackend, ArrayTenTimesTheLimitGoesToAnAnonymousTemporaryFile) {
  for (const ArrayCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.bytes(), 10 * kLimit);
    TempDir folder;
    Outcome outcome = run_in_child(c, kLimit, folder.path());
    EXPECT_EQ(outcome.error_code, 0) << outcome.message;
    EXPECT_TRUE(outcome.contents_intact);
    EXPECT_EQ(outcome.names_in_folder, 0);
    EXPECT_GE(outcome.files_from_folder, 1);
    EXPECT_LT(outcome.peak_growth_bytes, c.bytes() / 4);
    EXPECT_TRUE(folder.list().empty());
  }
}

// With no limit nothing may touch the temporary folder: a missing one must not matter.
TEST(MemoryBackend, NoLimitKeepsArraysInMemory) {
  TempDir folder;
  for (const ArrayCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = run_in_child(c, 0, folder.file("missing"));
    EXPECT_EQ(outcome.error_code, 0) << outcome.message;
    EXPECT_TRUE(outcome.contents_intact);
  }
}

// The library's own arrays: a progressive file keeps its coefficients in block
// arrays, two-pass quantization keeps the image in a sample array (rows of 2001
// samples, padded in memory), each several times the limit.
TEST(MemoryBackend, LibraryArraysBeyondTheLimitDecodeAsWithoutOne) {
  FixtureImage image;
  image.width = 667;
  image.height = 750;
  image.progressive = true;
  std::string jpeg = make_jpeg(image);
  std::vector<unsigned char> unlimited, limited;
  ASSERT_EQ(decode_quantized(jpeg, 0, &unlimited), "");
  ASSERT_EQ(decode_quantized(jpeg, 300'000, &limited), "");
  EXPECT_TRUE(limited == unlimited);
}

TEST(MemoryBackend, MissingTemporaryFolderRaisesTheCreationError) {
  TempDir folder;
  std::string missing = folder.file("missing");
  Outcome outcome = run_in_child(kCases[0], kLimit, missing);
  EXPECT_EQ(outcome.error_code, JERR_TFILE_CREATE);
  EXPECT_EQ(std::string(outcome.message), "Failed to create temporary file " + missing);
  EXPECT_FALSE(outcome.contents_intact);
}

TEST(MemoryBackend, FullTemporaryFolderStopsTheFileWithTheLibraryMessage) {
  TempDir folder;
  ScratchMount full(folder.file("tmp"), 0);
  if (!full.mounted() || !full.fill()) GTEST_SKIP() << "needs root and a tmpfs mount";
  Outcome outcome = run_in_child(kCases[0], kLimit, folder.file("tmp"));
  EXPECT_EQ(outcome.error_code, JERR_TFILE_WRITE);
  EXPECT_EQ(std::string(outcome.message), "Write failed on temporary file --- out of disk space?");
  EXPECT_FALSE(outcome.contents_intact);
  EXPECT_EQ(names_in(folder.file("tmp")), 1);  // the filling file only
}

// The library reads JPEGMEM after the back end's own default, so it overrides it.
TEST(MemoryBackend, DefaultLimitIsAQuarterOfTheMachineUnlessJpegmemSetsOne) {
  const char* before = std::getenv("JPEGMEM");
  std::string kept = before != nullptr ? before : "";
  struct LimitCase {
    const char* jpegmem;  // nullptr: not set
    long limit;
  };
  const LimitCase cases[] = {
      {nullptr, static_cast<long>(physical_memory_bytes() / 4)},
      {"2000", 2'000'000},
      {"3m", 3'000'000},  // thousands of kilobytes
      {"0", 0},  // no limit at all
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.jpegmem != nullptr ? c.jpegmem : "unset");
    if (c.jpegmem != nullptr) {
      ::setenv("JPEGMEM", c.jpegmem, 1);
    } else {
      ::unsetenv("JPEGMEM");
    }
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    EXPECT_EQ(cinfo.mem->max_memory_to_use, c.limit);
    jpeg_destroy_decompress(&cinfo);
  }
  if (before != nullptr) {
    ::setenv("JPEGMEM", kept.c_str(), 1);
  } else {
    ::unsetenv("JPEGMEM");
  }
  EXPECT_GT(physical_memory_bytes(), 64u << 20);
}

}  // namespace
