// What the BMP, Targa and GIF writers refuse, and where: colour spaces they cannot
// store (before or after the output file is created), sizes their headers cannot
// hold, colour maps of more than 256 entries, and a full disk.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "decompressor/image_sink.h"
#include "codec/addon_messages.h"
#include "tests/support/in_process.h"
#include "writer_test_support.h"

namespace {

using namespace decompressor_test;
using namespace writer_test;

struct RefusalCase {
  std::vector<std::string> switches;
  std::string output;
  std::string message;
  bool file_begun;  // refused in start, after the output was begun (and removed again)
};

TEST(WriterRefusals, CmykIsRefusedWhereEachWriterChecks) {
  const std::vector<RefusalCase> cases = {
      {{}, "a.bmp", "BMP output must be grayscale or RGB\n", false},
      {{"-os2"}, "a.bmp", "BMP output must be grayscale or RGB\n", false},
      {{"-gif"}, "a.gif", "GIF output must be grayscale or RGB\n", false},
      {{"-targa"}, "a.tga", "Targa output must be grayscale or RGB\n", true},
  };
  for (const RefusalCase& c : cases) {
    TempDir dir;
    dir.write("a.jpg", make_cmyk_jpeg());
    std::vector<std::string> args = c.switches;
    args.insert(args.end(), {"a.jpg", "a.jpg"});
    RunResult run = run_in(dir, kSpoolex, args);
    std::string what = label(c.switches);
    EXPECT_EQ(run.status, 1) << what;
    if (c.file_begun) {
      EXPECT_EQ(run.err, "\rDecompressing a.jpg  => " + c.output + "\n" + c.message) << what;
      EXPECT_EQ(dir.list(), std::vector<std::string>{"a.jpg"}) << what;
    } else {
      EXPECT_EQ(run.err, c.message) << what << ": before the file is named or opened";
      EXPECT_FALSE(dir.exists(c.output)) << what;
    }
  }
}

// jpeg with a frame of width x height and, after its end, the bytes that make the
// file as large as such a frame needs at the least, so that the size check before
// the writer passes it; the library never reads them.
std::string with_room_for_frame(const std::string& jpeg, unsigned width, unsigned height) {
  std::string file = with_frame_size(jpeg, width, height);
  std::size_t blocks = ((width + 15) / 16 * 2) * ((height + 15) / 16 * 2) +  // 4:2:0 luma
                       2 * ((width + 15) / 16) * ((height + 15) / 16);      // two chroma
  std::size_t least = (blocks + 7) / 8;
  if (file.size() < least) file.append(least - file.size(), '\0');
  return file;
}

TEST(WriterRefusals, SizesTheHeadersCannotHoldAreRefusedBeforeTheFileIsCreated) {
  const std::string too_big = "Maximum supported image dimension is 65535 pixels\n";
  const std::vector<RefusalCase> cases = {
      {{"-os2", "-scale", "2/1"}, "a.bmp", too_big, false},
      {{"-targa", "-scale", "2/1"}, "a.tga", too_big, false},
      {{"-gif", "-scale", "2/1"}, "a.gif", too_big, false},
  };
  for (const RefusalCase& c : cases) {
    TempDir dir;
    dir.write("a.jpg", with_room_for_frame(make_jpeg(FixtureImage{}), 40000, 16));
    std::vector<std::string> args = c.switches;
    args.push_back("a.jpg");
    RunResult run = run_in(dir, kSpoolex, args);
    EXPECT_EQ(run.status, 1) << label(c.switches);
    EXPECT_EQ(run.err, c.message) << label(c.switches);
    EXPECT_FALSE(dir.exists(c.output)) << label(c.switches);
  }
  // A Windows BMP file of more than 4 GB could not state its own size.
  TempDir dir;
  dir.write("a.jpg", with_room_for_frame(make_jpeg(FixtureImage{}), 60000, 30000));
  RunResult run = run_in(dir, kSpoolex, {"a.jpg"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Image too wide for this implementation\n");
  EXPECT_FALSE(dir.exists("a.bmp"));
}

TEST(WriterRefusals, AFullDiskEndsTheRun) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::string jpeg = make_jpeg(FixtureImage{});
  for (const std::vector<std::string>& format :
       std::vector<std::vector<std::string>>{{"-bmp"}, {"-os2"}, {"-targa"}, {"-gif"}, {"-bmp", "-colors", "8"}}) {
    TempDir dir;
    dir.write("a.jpg", jpeg);
    std::vector<std::string> args = format;
    args.insert(args.end(), {"-outfile", "/dev/full", "a.jpg"});
    RunResult run = run_in(dir, kSpoolex, args, RunOptions().keys("y"));
    EXPECT_EQ(run.status, 1) << label(format);
    const std::string message = "Output file write error --- out of disk space?\n";
    EXPECT_TRUE(run.err.size() >= message.size() &&
                run.err.compare(run.err.size() - message.size(), message.size(), message) == 0)
        << label(format) << ": " << run.err;
  }
}

// A colour map of 300 entries in place of the quantizer's, as no library delivers.
void oversize_colormap(jpeg_decompress_struct& cinfo) {
  cinfo.colormap = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              300, 3);
  cinfo.actual_number_of_colors = 300;
}

enum class MapSwap { BeforeStart, BeforeFinish };

struct Raised {
  int code = 0;  // 0: nothing raised
  int param = 0;
};

// Drives the writer as spoolex's driver does over a quantized decode, swapping in
// the oversized map at the given point; returns what the writer raised.
Raised drive_with_oversized_map(ImageSink* (*create)(j_decompress_ptr), MapSwap swap) {
  const std::string jpeg = make_jpeg(FixtureImage{});
  std::FILE* out = std::tmpfile();
  EscapingDecompress job;
  jpeg_decompress_struct& cinfo = job.cinfo;
  install_addon_messages(&job.jerr.pub);
  Raised raised;
  if (setjmp(job.jerr.escape) == 0) {
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.quantize_colors = TRUE;
    cinfo.desired_number_of_colors = 16;
    ImageSink* sink = create(&cinfo);
    sink->file = out;
    jpeg_start_decompress(&cinfo);
    if (swap == MapSwap::BeforeStart) oversize_colormap(cinfo);
    (*sink->start)(&cinfo, sink);
    while (cinfo.output_scanline < cinfo.output_height) {
      JDIMENSION rows = jpeg_read_scanlines(&cinfo, sink->row_buffer, sink->row_buffer_height);
      (*sink->put_rows)(&cinfo, sink, rows);
    }
    if (swap == MapSwap::BeforeFinish) oversize_colormap(cinfo);
    (*sink->finish)(&cinfo, sink);
  } else {
    raised = {job.jerr.pub.msg_code, job.jerr.pub.msg_parm.i[0]};
  }
  std::fclose(out);
  return raised;
}

ImageSink* create_windows_bmp(j_decompress_ptr cinfo) { return create_bmp_sink(cinfo, false); }
ImageSink* create_os2_bmp(j_decompress_ptr cinfo) { return create_bmp_sink(cinfo, true); }

TEST(WriterRefusals, MoreThan256MapEntriesAreRefused) {
  struct MapCase {
    const char* writer;
    ImageSink* (*create)(j_decompress_ptr);
    MapSwap swap;  // the palette goes out in finish (BMP) or start (Targa, GIF)
  };
  const MapCase cases[] = {{"BMP", create_windows_bmp, MapSwap::BeforeFinish},
                           {"OS/2 BMP", create_os2_bmp, MapSwap::BeforeFinish},
                           {"Targa", create_targa_sink, MapSwap::BeforeStart},
                           {"GIF", create_gif_sink, MapSwap::BeforeStart}};
  for (const MapCase& c : cases) {
    Raised raised = drive_with_oversized_map(c.create, c.swap);
    EXPECT_EQ(raised.code, TooManyColormapEntries) << c.writer;
    EXPECT_EQ(raised.param, 300) << c.writer;
  }
}

}  // namespace
