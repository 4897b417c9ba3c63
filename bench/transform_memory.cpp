// Measures a quarter turn of a large JPEG under a memory limit far below its
// coefficient data: wall time and peak resident memory of the transform alone.
//
//   transform_memory [input.jpg [limit_in_kilobytes]]
//
// It first makes a 48-megapixel (8000x6000) 4:2:0 JPEG: at the input path when that
// file does not exist yet (and keeps it), else in the temporary folder. The limit defaults to 8000 (8 MB), as "-maxmemory 8m" gives; 0 means
// no limit. The target is a peak under 64 MB.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/large_jpeg.h"
#include "frontend/jpeg.h"
#include "transformer/transform.h"

namespace {

std::string temp_path(const char* name) {
  const char* folder = std::getenv("TMPDIR");
  std::string path = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  return path + "/" + name + std::to_string(getpid()) + ".jpg";
}

std::FILE* open_or_exit(const std::string& path, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  return file;
}

long status_kilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, field.size(), field) == 0) return std::stol(line.substr(field.size()));
  return -1;
}

// The driver's sequence of library and engine calls, file to file.
void rotate_file(const std::string& input, const std::string& output, long limit) {
  std::FILE* in = open_or_exit(input, "rb");
  std::FILE* out = open_or_exit(output, "wb");
  jpeg_decompress_struct source;
  jpeg_compress_struct destination;
  jpeg_error_mgr source_errors, destination_errors;
  source.err = jpeg_std_error(&source_errors);
  destination.err = jpeg_std_error(&destination_errors);
  jpeg_create_decompress(&source);
  jpeg_create_compress(&destination);
  if (limit > 0) {
    source.mem->max_memory_to_use = limit;
    destination.mem->max_memory_to_use = limit;
  }
  TransformRequest request{};
  request.kind = TransformKind::Rotate90;
  jpeg_stdio_src(&source, in);
  jpeg_read_header(&source, TRUE);
  plan_transform_workspace(&source, &request);
  jvirt_barray_ptr* source_arrays = jpeg_read_coefficients(&source);
  jpeg_copy_critical_parameters(&source, &destination);
  jvirt_barray_ptr* arrays = adjust_transform_output(&source, &destination, source_arrays, &request);
  destination.optimize_coding = TRUE;
  jpeg_stdio_dest(&destination, out);
  jpeg_write_coefficients(&destination, arrays);
  execute_transform(&source, &destination, source_arrays, &request);
  jpeg_finish_compress(&destination);
  jpeg_destroy_compress(&destination);
  jpeg_finish_decompress(&source);
  jpeg_destroy_decompress(&source);
  std::fclose(in);
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  bool temporary = argc < 2;
  std::string input = temporary ? temp_path("transform_memory_in") : argv[1];
  long limit = argc > 2 ? std::atol(argv[2]) * 1000 : 8'000'000;
  if (temporary || access(input.c_str(), F_OK) != 0) {
    make_large_jpeg(input);
  }
  std::string output = temp_path("transform_memory_out");

  std::ofstream("/proc/self/clear_refs") << "5";  // peak from here on
  long before = status_kilobytes("VmRSS:");
  auto start = std::chrono::steady_clock::now();
  rotate_file(input, output, limit);
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  long peak = status_kilobytes("VmHWM:");

  std::fflush(stderr);
  std::printf("rotate 90, memory limit %ld bytes: %.2f s, peak resident %.1f MB (%.1f MB before)\n",
              limit, seconds.count(), peak / 1024.0, before / 1024.0);
  std::remove(output.c_str());
  if (temporary) std::remove(input.c_str());
  return 0;
}
