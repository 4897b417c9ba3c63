// The end every usage text shares: its lines for one topic, the pause, status 1.
#pragma once

#include <cstddef>

#include "frontend/console.h"
#include "frontend/run_end.h"

// Prints each of the count lines that shows(line) selects with print(line), waits
// for a key where the program pauses, and ends the run with status 1.
template <typename Line, typename Shows, typename Print>
[[noreturn]] void show_usage_lines(const Line* lines, std::size_t count, Shows shows,
                                   Print print) {
  for (std::size_t i = 0; i < count; ++i) {
    if (shows(lines[i])) print(lines[i]);
  }
  wait_for_key();
  end_run(1);
}

template <typename Line, std::size_t N, typename Shows, typename Print>
[[noreturn]] void show_usage_lines(const Line (&lines)[N], Shows shows, Print print) {
  show_usage_lines(lines, N, shows, print);
}
