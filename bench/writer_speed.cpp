// Measures spoolex's BMP and Targa writers on a 48-megapixel JPEG file against the
// floor of the job, in the same run: the library decodes the same file and each row
// goes to a file with one write. Limits: BMP 1.15 and Targa 1.10 times the floor.
// With the path of spoolex it also checks that "spoolex -bmp -maxmemory 16m" stays
// under 64 MB of peak resident memory on that file.
//
//   writer_speed [folder [spoolex]]
//
// The folder (default: the temporary folder) receives the JPEG file, made once and
// then reused, and the outputs, which are removed at the end. Ends with status 1
// when a figure is over its limit.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/large_jpeg.h"
#include "decompressor/image_sink.h"
#include "codec/addon_messages.h"

namespace {

constexpr int kRounds = 5;
constexpr double kBmpLimit = 1.15, kTargaLimit = 1.10;
constexpr long kPeakLimitKb = 64 * 1024;

enum class Job { DecodeOnly, Floor, Bmp, Targa };

// The library's rows, each written with one write when there is an output.
void decode_rows(j_decompress_ptr cinfo, std::FILE* out) {
  jpeg_start_decompress(cinfo);
  JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                               cinfo->output_width * cinfo->output_components, 1);
  std::size_t row_bytes = std::size_t{cinfo->output_width} * cinfo->output_components;
  while (cinfo->output_scanline < cinfo->output_height) {
    jpeg_read_scanlines(cinfo, row, 1);
    if (out != nullptr) std::fwrite(row[0], 1, row_bytes, out);
  }
}

// spoolex's driver sequence from the writer's creation to its finish.
void write_through_sink(j_decompress_ptr cinfo, ImageSink* sink, std::FILE* out) {
  sink->file = out;
  jpeg_start_decompress(cinfo);
  (*sink->start)(cinfo, sink);
  while (cinfo->output_scanline < cinfo->output_height) {
    JDIMENSION rows = jpeg_read_scanlines(cinfo, sink->row_buffer, sink->row_buffer_height);
    (*sink->put_rows)(cinfo, sink, rows);
  }
  (*sink->finish)(cinfo, sink);
}

// Seconds for one job, from opening the input to closing the output.
double run_job(Job job, const std::string& input, const std::string& output) {
  std::remove(output.c_str());  // every output is a new file, as most of spoolex's are
  auto start = std::chrono::steady_clock::now();
  std::FILE* in = std::fopen(input.c_str(), "rb");
  std::FILE* out = job == Job::DecodeOnly ? nullptr : std::fopen(output.c_str(), "wb");
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  install_addon_messages(&jerr);
  jpeg_stdio_src(&cinfo, in);
  jpeg_read_header(&cinfo, TRUE);
  if (job == Job::Bmp) {
    write_through_sink(&cinfo, create_bmp_sink(&cinfo, false), out);
  } else if (job == Job::Targa) {
    write_through_sink(&cinfo, create_targa_sink(&cinfo), out);
  } else {
    decode_rows(&cinfo, out);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(in);
  if (out != nullptr) std::fclose(out);
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return seconds.count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Peak resident memory of spoolex run with args, in kilobytes; -1 when it failed.
long spoolex_peak_kb(const std::string& spoolex, const std::vector<std::string>& args) {
  pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv{const_cast<char*>(spoolex.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (!std::freopen("/dev/null", "r", stdin) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
    execv(spoolex.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = argc > 1 ? argv[1] : (tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
  std::string input = folder + "/writer_speed_48m.jpg";
  if (access(input.c_str(), R_OK) != 0) {
    make_large_jpeg(input);
  }
  struct Entry {
    const char* name;
    Job job;
    std::string output;
    std::vector<double> seconds;
  };
  std::vector<Entry> entries = {
      {"decode only", Job::DecodeOnly, "", {}},
      {"floor", Job::Floor, folder + "/writer_speed_floor.ppm", {}},
      {"BMP", Job::Bmp, folder + "/writer_speed.bmp", {}},
      {"Targa", Job::Targa, folder + "/writer_speed.tga", {}},
  };
  run_job(Job::DecodeOnly, input, "");  // the input into the page cache
  // Interleaved rounds, so that a slow moment of the machine hits every job alike.
  for (int round = 0; round < kRounds; ++round) {
    for (Entry& e : entries) e.seconds.push_back(run_job(e.job, input, e.output));
  }
  std::printf("%dx%d JPEG, median of %d rounds\n", kLargeWidth, kLargeHeight, kRounds);
  for (const Entry& e : entries) std::printf("  %-12s %.3f s\n", e.name, median(e.seconds));
  double floor = median(entries[1].seconds);
  double bmp = median(entries[2].seconds) / floor;
  double targa = median(entries[3].seconds) / floor;
  std::printf("  BMP   / floor %.3f (limit %.2f)\n", bmp, kBmpLimit);
  std::printf("  Targa / floor %.3f (limit %.2f)\n", targa, kTargaLimit);
  bool within = bmp <= kBmpLimit && targa <= kTargaLimit;

  if (argc > 2) {
    std::string output = folder + "/writer_speed_limited.bmp";
    std::remove(output.c_str());
    long peak = spoolex_peak_kb(argv[2], {"-bmp", "-maxmemory", "16m", "-outfile", output, input});
    std::printf("  spoolex -bmp -maxmemory 16m: peak resident %.1f MB (limit %ld MB)\n",
                peak / 1024.0, kPeakLimitKb / 1024);
    within = within && peak > 0 && peak < kPeakLimitKb;
    std::remove(output.c_str());
  }
  for (const Entry& e : entries) {
    if (!e.output.empty()) std::remove(e.output.c_str());
  }
  return within ? 0 : 1;
}
