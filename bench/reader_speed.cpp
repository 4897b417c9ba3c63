// What the BMP and Targa readers add to compression: a large bottom-up image is
// compressed once from pixels held in memory (the bare library) and once through
// each reader from a file, every run in a child process under a memory limit, with
// its time and peak resident memory. Optionally the pressel program itself is run
// on the BMP file.
//   reader_speed [width height [pressel]]   default 8000 x 6000 (48 megapixels)
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compressor/image_source.h"
#include "codec/addon_messages.h"

namespace {

// The same computed picture is written as a BMP and a Targa file, then compressed from memory and
// through each reader, first under the memory limit and then without one. Each run is forked, so
// its peak memory is its own; a library run sends its times to the parent through a pipe, while
// the external program is timed from outside. The limit travels in a global that main sets before
// the forks and the children inherit. Compressed output of the library runs is thrown away, so
// writing it to disk doesn't count.
constexpr long kMemoryLimit = 16000000;  // what -maxmemory 16m allows
long memory_limit = kMemoryLimit;        // 0: none, as without JPEGMEM or -maxmemory
constexpr int kRounds = 5;

// Photo-like samples: smooth gradients with some detail.
unsigned char sample(unsigned x, unsigned y, int channel) {
  // Files and in-memory pixels both come from here, so the cases compress the same picture. At x
  // 70, y 50, channel 1: (10 + 10) * 2 + 3500 / 512 + 40 = 40 + 6 + 40 = 86. Larger sums wrap to a
  // byte.
  return static_cast<unsigned char>((x / 7 + y / 5) * (channel + 1) + ((x * y) >> 9) % 23 +
                                    channel * 40);
}

void put16(std::FILE* file, unsigned value) {
  // Low byte first, as both file formats want: 0x1234 goes out as 34 12. put32 keeps that order by
  // sending its low half first.
  std::fputc(value & 0xFF, file);
  std::fputc((value >> 8) & 0xFF, file);
}

void put32(std::FILE* file, unsigned long value) {
  put16(file, value & 0xFFFF);
  put16(file, (value >> 16) & 0xFFFF);
}

// padded is the row's full length in bytes and must be at least width * 3; what lies beyond the
// pixels stays zero.
std::vector<unsigned char> bgr_row(unsigned width, unsigned y, std::size_t padded) {
  std::vector<unsigned char> row(padded, 0);
  for (unsigned x = 0; x < width; ++x)
    for (int c = 0; c < 3; ++c) row[x * 3 + c] = sample(x, y, 2 - c);
  return row;
}

void write_bmp(const std::string& path, unsigned width, unsigned height) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes of pixels and a
  // row of 16, while 8000 gives 24000 and needs no padding.
  std::size_t row_bytes = (width * 3 + 3) / 4 * 4;
  std::fputs("BM", file);
  // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
  // pixels.
  put32(file, 54 + row_bytes * height);
  put32(file, 0);
  put32(file, 54);
  put32(file, 40);
  put32(file, width);
  put32(file, height);
  put16(file, 1);
  put16(file, 24);
  // These 24 zero bytes complete the info header, whose fields so far take 16 of its 40 bytes.
  for (int i = 0; i < 6; ++i) put32(file, 0);
  for (unsigned r = 0; r < height; ++r) {
    // A positive height in the header means bottom-up, so the first row written is y = height - 1.
    std::vector<unsigned char> row = bgr_row(width, height - 1 - r, row_bytes);
    std::fwrite(row.data(), 1, row.size(), file);
  }
  std::fclose(file);
}

void write_targa(const std::string& path, unsigned width, unsigned height) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const unsigned char header[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::fwrite(header, 1, sizeof header, file);
  put16(file, width);
  put16(file, height);
  std::fputc(24, file);
  // A zero descriptor puts the origin at the bottom left, which matches the bottom-up rows below.
  // Targa rows have no padding.
  std::fputc(0, file);
  for (unsigned r = 0; r < height; ++r) {
    std::vector<unsigned char> row = bgr_row(width, height - 1 - r, width * 3);
    std::fwrite(row.data(), 1, row.size(), file);
  }
  std::fclose(file);
}

// Wall and processor time since construction, printed by the measured child.
class Stopwatch {
 public:
  Stopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(std::clock()) {}
  void print() const {
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count();
    // std::clock counts the calling process's processor time, so the watch has to be made and read
    // in the same process.
    double cpu = double(std::clock() - cpu_) / CLOCKS_PER_SEC;
    // in_child parses this line, so the order and the two plain numbers must stay in step with its
    // sscanf.
    std::printf("%.4f %.4f\n", wall, cpu);
  }

 private:
  std::chrono::steady_clock::time_point wall_;
  std::clock_t cpu_;
};

// pub must stay the first member: cinfo->dest points at it and is cast back to the whole struct.
struct DiscardDestination {
  jpeg_destination_mgr pub;
  JOCTET buffer[65536];
};

void reset_destination(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<DiscardDestination*>(cinfo->dest);
  destination->pub.next_output_byte = destination->buffer;
  destination->pub.free_in_buffer = sizeof destination->buffer;
}

// The library calls this when the buffer is full. Pointing it back at the start drops the
// contents, and TRUE lets compression go on without suspending.
boolean discard_buffer(j_compress_ptr cinfo) {
  reset_destination(cinfo);
  return TRUE;
}

void end_destination(j_compress_ptr) {}

// The compressor's settings: defaults after the input is known, optimized tables.
void prepare(jpeg_compress_struct* cinfo, jpeg_error_mgr* errors, DiscardDestination* dest) {
  cinfo->err = jpeg_std_error(errors);
  jpeg_create_compress(cinfo);
  install_addon_messages(errors);
  // The memory manager exists only after jpeg_create_compress, so the limit can't be set earlier.
  cinfo->mem->max_memory_to_use = memory_limit;
  // jpeg_set_defaults needs some input colour space. RGB is a placeholder here, and the callers
  // run jpeg_default_colorspace once the real input is known.
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  dest->pub.init_destination = reset_destination;
  dest->pub.empty_output_buffer = discard_buffer;
  dest->pub.term_destination = end_destination;
  cinfo->dest = &dest->pub;
}

void compress_from_memory(unsigned width, unsigned height) {
  // At the default size this is 144,000,000 bytes. They stay out of the time but count in this
  // case's peak memory. The size_t keeps the product from overflowing 32 bits.
  std::vector<unsigned char> pixels(std::size_t{width} * height * 3);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) pixels[(std::size_t{y} * width + x) * 3 + c] = sample(x, y, c);
  Stopwatch watch;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  DiscardDestination dest;
  prepare(&cinfo, &errors, &dest);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  jpeg_default_colorspace(&cinfo);
  // Optimized tables need a first pass over the whole image's coefficients, which the library then
  // has to keep; this is where the memory limit takes effect. It must be set before
  // jpeg_start_compress.
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < height) {
    JSAMPROW row = pixels.data() + std::size_t{cinfo.next_scanline} * width * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  watch.print();  // only the compression counts, not making the pixels
}

// The watch starts before the file is opened, so opening, header parsing and reading pixels all
// count as the reader's cost.
void compress_through(ImageSource* (*open)(j_compress_ptr), const std::string& path) {
  Stopwatch watch;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  DiscardDestination dest;
  prepare(&cinfo, &errors, &dest);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ImageSource* source = open(&cinfo);
  // The reader gets its file before start is called, and start comes before jpeg_start_compress,
  // which needs the image's size and colour space.
  source->file = file;
  (*source->start)(&cinfo, source);
  jpeg_default_colorspace(&cinfo);
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // The reader decides how many rows it hands over at a time; they are found in row_buffer.
    JDIMENSION rows = (*source->get_rows)(&cinfo, source);
    jpeg_write_scanlines(&cinfo, source->row_buffer, rows);
  }
  (*source->finish)(&cinfo, source);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(file);
  watch.print();
}

// The starting values lose to any real run in keep_best: huge times for the minimum, zero for the
// maximum.
struct Measure {
  double seconds = 1e30;  // wall time, as the child timed itself or of a whole program
  double cpu = 1e30;      // processor time of the same
  long peak_kb = 0;       // peak resident memory of the child
};

// Runs work in a child that prints its own time; returns it with the child's peak
// resident memory.
template <typename Work>
Measure in_child(Work work) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) std::exit(1);
  std::fflush(stdout);  // the child must not print the parent's lines again
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_ends[1], 1);
    work();
    // _Exit doesn't flush stdio, so without this the times would never reach the pipe.
    std::fflush(stdout);
    std::_Exit(0);
  }
  ::close(pipe_ends[1]);
  char text[64] = {};
  // The parent has closed its own write end, so a child that dies silently gives end of file here
  // instead of blocking forever. Reading one byte less than the zeroed buffer holds keeps the text
  // terminated for sscanf.
  ssize_t got = ::read(pipe_ends[0], text, sizeof text - 1);
  ::close(pipe_ends[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  // One failed run ends the whole benchmark, as the comparison would have a gap.
  if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "a measured run failed\n");
    std::exit(1);
  }
  Measure m;
  std::sscanf(text, "%lf %lf", &m.seconds, &m.cpu);
  m.peak_kb = usage.ru_maxrss;
  return m;
}

// The time is taken in the parent and so includes fork, exec and the program's startup, unlike
// in_child's figures.
Measure run_program(const std::string& program, const std::vector<std::string>& args) {
  auto start = std::chrono::steady_clock::now();
  std::fflush(stdout);
  pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::freopen("/dev/null", "w", stderr);
    ::execv(program.c_str(), argv.data());
    // Reached only when execv fails; the parent sees the non-zero status and stops.
    std::_Exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", program.c_str());
    std::exit(1);
  }
  Measure m;
  m.seconds = seconds;
  // User plus system time: 1.9 s and 0.3 s add up as 1 + 0 + 1,200,000 / 1e6 = 2.2.
  m.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
          (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  m.peak_kb = usage.ru_maxrss;
  return m;
}

// Keeps the best time of several runs and the largest peak.
void keep_best(Measure* best, const Measure& m) {
  // Each figure is picked on its own, so the best wall and processor times may come from different
  // rounds.
  best->seconds = std::min(best->seconds, m.seconds);
  best->cpu = std::min(best->cpu, m.cpu);
  best->peak_kb = std::max(best->peak_kb, m.peak_kb);
}

void report(const char* what, const Measure& m, const Measure& bare) {
  // The percentages are relative to the bare run: 1.10 s against 1.00 s prints +10.0%, and the
  // bare row itself +0.0%.
  std::printf("%-34s %7.3f s %+6.1f%%   %7.3f s %+6.1f%%   %6.1f MB\n", what, m.seconds,
              (m.seconds / bare.seconds - 1) * 100, m.cpu, (m.cpu / bare.cpu - 1) * 100,
              m.peak_kb / 1024.0);
}

// Every case in turn, so that a busy moment on the machine hurts each alike.
void compare(unsigned width, unsigned height, const std::string& bmp, const std::string& targa,
             const std::string& pressel, const std::string& out) {
  Measure bare, through_bmp, through_targa, program;
  for (int round = 0; round < kRounds; ++round) {
    keep_best(&bare, in_child([&] { compress_from_memory(width, height); }));
    keep_best(&through_targa, in_child([&] { compress_through(open_targa_source, targa); }));
    keep_best(&through_bmp, in_child([&] { compress_through(open_bmp_source, bmp); }));
    if (!pressel.empty()) {
      std::remove(out.c_str());  // no overwrite question
      std::vector<std::string> args{"-outfile", out, bmp};
      // Inserted at the front, because the input file must remain the last argument.
      if (memory_limit != 0) args.insert(args.begin(), {"-maxmemory", "16m"});
      keep_best(&program, run_program(pressel, args));
    }
  }
  std::remove(out.c_str());
  std::printf("%-34s %9s %7s   %9s %7s   %9s\n", "best of each", "wall", "added", "processor",
              "added", "peak RSS");
  report("bare library, pixels in memory", bare, bare);
  report("bottom-up 24-bit BMP reader", through_bmp, bare);
  report("bottom-up 24-bit Targa reader", through_targa, bare);
  if (!pressel.empty()) report("pressel on the BMP file", program, bare);
}

}  // namespace

int main(int argc, char** argv) {
  // Width and height count only as a pair; a single argument leaves both at their defaults.
  unsigned width = argc > 2 ? std::strtoul(argv[1], nullptr, 10) : 8000;
  unsigned height = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 6000;
  std::string pressel = argc > 3 ? argv[3] : "";
  const char* folder = std::getenv("TMPDIR");
  // The process id keeps the files of simultaneous runs apart.
  std::string base = std::string(folder && *folder ? folder : "/tmp") + "/reader_speed_" +
                     std::to_string(::getpid());
  std::string bmp = base + ".bmp", targa = base + ".tga";
  write_bmp(bmp, width, height);
  write_targa(targa, width, height);
  std::printf("%u x %u pixels (%.1f megapixels), optimized tables\n", width, height,
              width * double(height) / 1e6);
  for (long limit : {kMemoryLimit, 0L}) {
    // Must be set before compare, whose forked children take their copy of it in prepare.
    memory_limit = limit;
    std::printf("\n%s\n", limit != 0 ? "memory limit 16,000,000 bytes (-maxmemory 16m)"
                                    : "no memory limit: whole-image arrays stay in memory");
    compare(width, height, bmp, targa, pressel, base + ".jpg");
  }
  std::remove(bmp.c_str());
  std::remove(targa.c_str());
  return 0;
}
