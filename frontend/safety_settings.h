// The run's settings that guard the user's files and the machine against hostile
// inputs, in one record that switches set (shared_run.safety).
#pragma once

struct SafetySettings {
  int scan_limit;     // most scans an input may have; 0: no limit
  bool sync_outputs;  // force each output to the disk before it takes its name
};

constexpr SafetySettings kDefaultSafetySettings = {1000, false};
