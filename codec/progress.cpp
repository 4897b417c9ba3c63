/*
 * Draws the percent-done line on the error stream and applies the scan limit from the same library
 * callback. A start function hangs the caller's monitor on cinfo; the library and the modules' own
 * passes then reach show_progress through it. Messages share the line with the percent, so
 * drawing, wiping and printing all keep percent_on_line in step, one flag for the monitors of all
 * codec objects.
 */
#include "codec/progress.h"

#include "codec/input_limits.h"
#include "platform/platform.h"

namespace {

constexpr const char* kWipedLine = "\r                \r";

// Whether the percent is on the error stream's line: one line for every object.
bool percent_on_line = false;

ProgressMonitor* monitor_of(j_common_ptr cinfo) {
  // Valid because every program installs its monitor through start_progress_display
  // or start_input_watch.
  return reinterpret_cast<ProgressMonitor*>(cinfo->progress);
}

void install(j_common_ptr cinfo, ProgressMonitor* monitor, bool draws, int scan_limit) {
  monitor->hook.progress_monitor = show_progress;
  monitor->extra_passes_done = 0;
  monitor->extra_passes_total = 0;
  monitor->last_percent = -1;
  monitor->draws = draws;
  monitor->scan_limit = scan_limit;
  cinfo->progress = &monitor->hook;
}

}  // namespace

void start_progress_display(j_common_ptr cinfo, ProgressMonitor* monitor, bool quiet,
                            int scan_limit) {
  bool silent = cinfo->err->trace_level != 0 || quiet;
  // A silent compression object gets no monitor at all, which is why the extra-pass helpers test
  // progress for null.
  if (silent && !cinfo->is_decompressor) return;
  install(cinfo, monitor, !silent, scan_limit);
}

void start_input_watch(j_decompress_ptr cinfo, ProgressMonitor* monitor, int scan_limit) {
  install(reinterpret_cast<j_common_ptr>(cinfo), monitor, false, scan_limit);
}

void show_progress(j_common_ptr cinfo) {
  ProgressMonitor* monitor = monitor_of(cinfo);
  // Comes before the early return below, so that a monitor that does not draw still applies the
  // limit.
  if (cinfo->is_decompressor)
    refuse_scans_beyond_limit(reinterpret_cast<j_decompress_ptr>(cinfo), monitor->scan_limit);
  if (!monitor->draws || monitor->hook.pass_limit <= 0) return;  // nothing sensible to draw
  // Rounded down: 37 rows of 149 give 3700 / 149 = 24.
  int percent = static_cast<int>(monitor->hook.pass_counter * 100L / monitor->hook.pass_limit);
  // An unchanged percent is drawn again only when a message has wiped the line since.
  if (percent == monitor->last_percent && percent_on_line) return;
  monitor->last_percent = percent;
  // Library and module passes count as one series: with 2 library passes and 1 extra, one of each
  // completed, the line shows Pass 3/3.
  int total = monitor->hook.total_passes + monitor->extra_passes_total;
  if (total > 1) {
    std::fprintf(stderr, "\rPass %d/%d: %3d%% ",
                 monitor->hook.completed_passes + monitor->extra_passes_done + 1, total, percent);
  } else {
    std::fprintf(stderr, "\r %3d%% ", percent);
  }
  std::fflush(stderr);
  percent_on_line = true;
}

void end_progress_display(j_common_ptr cinfo, bool quiet) {
  if (cinfo->err->trace_level != 0 || quiet) return;
  std::fputs(kWipedLine, stderr);
  std::fflush(stderr);
  percent_on_line = false;
}

void print_message_line(const std::string& text) {
  write_to_error_stream((percent_on_line ? kWipedLine : "") + text + "\n");
  percent_on_line = false;
}

void print_library_message(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  print_message_line(text);
}

void announce_extra_pass(j_common_ptr cinfo) {
  if (cinfo->progress != nullptr) monitor_of(cinfo)->extra_passes_total++;
}

void report_extra_pass_row(j_common_ptr cinfo, long rows_done, long rows_total) {
  if (cinfo->progress == nullptr) return;
  // Reuses the library's counters, so a module's rows go through the same percent and scan-limit
  // code.
  cinfo->progress->pass_counter = rows_done;
  cinfo->progress->pass_limit = rows_total;
  (*cinfo->progress->progress_monitor)(cinfo);
}

void finish_extra_pass(j_common_ptr cinfo) {
  if (cinfo->progress != nullptr) monitor_of(cinfo)->extra_passes_done++;
}
