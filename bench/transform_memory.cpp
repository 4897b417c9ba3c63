// Measures a quarter turn of a large JPEG under a memory limit far below its
// coefficient data: wall time and peak resident memory of the transform alone.
//
//   transform_memory [input.jpg [limit_in_kilobytes]]
//
// It first makes a 48-megapixel (8000x6000) 4:2:0 JPEG: at the input path when that
// file does not exist yet (and keeps it), else in the temporary folder. The limit
// defaults to 8000 (8 MB), as "-maxmemory 8m" gives; 0 means no limit. The target is
// a peak under 64 MB.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/engine_file.h"
#include "bench/large_jpeg.h"
#include "bench/process_memory.h"

int main(int argc, char** argv) {
  bool temporary = argc < 2;
  std::string input = temporary ? temp_path("transform_memory_in") : argv[1];
  long limit = argc > 2 ? std::atol(argv[2]) * 1000 : 8'000'000;
  if (temporary || access(input.c_str(), F_OK) != 0) {
    make_large_jpeg(input);
  }
  std::string output = temp_path("transform_memory_out");

  reset_peak_memory();
  long before = status_kilobytes("VmRSS:");
  TransformRequest request{};
  request.kind = TransformKind::Rotate90;
  auto start = std::chrono::steady_clock::now();
  transform_file(input, output, request, limit);
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  long peak = status_kilobytes("VmHWM:");

  std::fflush(stderr);
  std::printf("rotate 90, memory limit %ld bytes: %.2f s, peak resident %.1f MB (%.1f MB before)\n",
              limit, seconds.count(), peak / 1024.0, before / 1024.0);
  std::remove(output.c_str());
  if (temporary) std::remove(input.c_str());
  return 0;
}
