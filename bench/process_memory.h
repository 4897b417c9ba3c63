// The process's own memory figures, from /proc/self, for the measurements.
#pragma once

#include <fstream>
#include <string>

// A field of /proc/self/status in kilobytes ("VmRSS:", "VmHWM:"), or -1.
inline long status_kilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, field.size(), field) == 0) return std::stol(line.substr(field.size()));
  return -1;
}

// The peak (VmHWM) counts from the present size on.
inline void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }
