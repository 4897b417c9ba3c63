// Times a crop of a large JPEG to its centre quarter against the plain copy of the
// whole file, and the same with a quarter turn, through the engine as the
// transformer's driver runs it: each run one child process, so that its peak memory
// is its own.
//
//   crop_speed [input.jpg [runs]]
//
// It first makes a 48-megapixel (8000x6000) 4:2:0 JPEG: at the input path when that
// file does not exist yet (and keeps it), else in the temporary folder. Runs
// default to 5; the jobs take turns, so that a slow phase of the machine falls on
// all of them alike. The target: the crop takes less time than the copy.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/engine_file.h"
#include "bench/large_jpeg.h"
#include "bench/process_memory.h"

namespace {

struct Job {
  const char* name;
  TransformKind kind;
  const char* crop;  // in the output's orientation; nullptr: the whole image
};

constexpr Job kJobs[] = {
    {"copy", TransformKind::None, nullptr},
    {"crop centre quarter", TransformKind::None, "4000x3000+2000+1500"},
    {"rotate 90", TransformKind::Rotate90, nullptr},
    {"rotate 90 + crop centre quarter", TransformKind::Rotate90, "3000x4000+1500+2000"},
};

struct Run {
  double seconds;
  double peak_megabytes;  // resident growth during the run
  long output_bytes;
};

long file_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  return file ? static_cast<long>(file.tellg()) : -1;
}

// One run in a child process, its figures sent back through a pipe.
Run run_once(const Job& job, const std::string& input, const std::string& output) {
  int channel[2];
  if (pipe(channel) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    TransformRequest request{};
    request.kind = job.kind;
    reset_peak_memory();
    long before = status_kilobytes("VmRSS:");
    auto start = std::chrono::steady_clock::now();
    transform_file(input, output, request, 0, job.crop);
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    Run run{seconds.count(), (status_kilobytes("VmHWM:") - before) / 1024.0, file_bytes(output)};
    bool sent = write(channel[1], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  Run run{};
  bool received = read(channel[0], &run, sizeof run) == static_cast<ssize_t>(sizeof run);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "crop_speed: the run of %s failed\n", job.name);
    std::exit(1);
  }
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool temporary = argc < 2;
  std::string input = temporary ? temp_path("crop_speed_in") : argv[1];
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (temporary || access(input.c_str(), F_OK) != 0) make_large_jpeg(input);
  std::string output = temp_path("crop_speed_out");

  constexpr std::size_t kJobCount = sizeof kJobs / sizeof kJobs[0];
  std::vector<std::vector<Run>> results(kJobCount);
  for (int round = 0; round < runs; ++round)
    for (std::size_t i = 0; i < kJobCount; ++i) {
      std::size_t j = (i + round) % kJobCount;
      results[j].push_back(run_once(kJobs[j], input, output));
    }

  std::printf("%-32s %5s %9s %8s %9s %9s\n", "job", "runs", "median s", "best s", "peak MB",
              "output MB");
  std::vector<double> medians;
  for (std::size_t j = 0; j < kJobCount; ++j) {
    std::vector<double> seconds;
    double peak = 0;
    for (const Run& run : results[j]) {
      seconds.push_back(run.seconds);
      peak = std::max(peak, run.peak_megabytes);
    }
    medians.push_back(median(seconds));
    std::printf("%-32s %5d %9.3f %8.3f %9.1f %9.2f\n", kJobs[j].name, runs, medians.back(),
                *std::min_element(seconds.begin(), seconds.end()), peak,
                results[j].back().output_bytes / 1e6);
  }
  std::printf("crop / copy: %.2f (target below 1); rotate + crop / rotate: %.2f\n",
              medians[1] / medians[0], medians[3] / medians[2]);
  std::remove(output.c_str());
  if (temporary) std::remove(input.c_str());
  return medians[1] < medians[0] ? 0 : 1;
}
