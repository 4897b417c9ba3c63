/*
 * Turns row counts into a percent line on standard error, redrawn in place. The codec's passes and
 * a module's extra ones share the hook's counters, so both draw through show_progress. Install the
 * monitor before announcing extra passes, since that zeroes their counts.
 */
#include "frontend/progress.h"

namespace {

ProgressMonitor* monitor_of(j_common_ptr cinfo) {
  // Valid because every program installs its monitor through start_progress_display.
  return reinterpret_cast<ProgressMonitor*>(cinfo->progress);
}

}  // namespace

// Only the pointer is kept, so monitor must outlive its use by cinfo.
void start_progress_display(j_common_ptr cinfo, ProgressMonitor* monitor) {
  if (cinfo->err->trace_level != 0) return;
  monitor->hook.progress_monitor = show_progress;
  monitor->extra_passes_done = 0;
  monitor->extra_passes_total = 0;
  // No real percent is -1, so even 0% gets drawn.
  monitor->last_percent = -1;
  cinfo->progress = &monitor->hook;
}

void show_progress(j_common_ptr cinfo) {
  ProgressMonitor* monitor = monitor_of(cinfo);
  if (monitor->hook.pass_limit <= 0) return;  // nothing sensible to draw
  int percent = static_cast<int>(monitor->hook.pass_counter * 100L / monitor->hook.pass_limit);
  // Of 1000 rows, counts 250 to 259 all give 25 and draw once.
  if (percent == monitor->last_percent) return;
  monitor->last_percent = percent;
  int total = monitor->hook.total_passes + monitor->extra_passes_total;
  if (total > 1) {
    std::fprintf(stderr, "\rPass %d/%d: %3d%% ",
                 monitor->hook.completed_passes + monitor->extra_passes_done + 1, total, percent);
  } else {
    std::fprintf(stderr, "\r %3d%% ", percent);
  }
  std::fflush(stderr);
}

void end_progress_display(j_common_ptr cinfo) {
  if (cinfo->err->trace_level != 0) return;
  std::fputs("\r                \r", stderr);
  std::fflush(stderr);
}

void announce_extra_pass(j_common_ptr cinfo) {
  if (cinfo->progress != nullptr) monitor_of(cinfo)->extra_passes_total++;
}

void report_extra_pass_row(j_common_ptr cinfo, long rows_done, long rows_total) {
  if (cinfo->progress == nullptr) return;
  cinfo->progress->pass_counter = rows_done;
  cinfo->progress->pass_limit = rows_total;
  (*cinfo->progress->progress_monitor)(cinfo);
}

// Advances the shown number: with no library pass completed, one finished extra pass makes the
// next line Pass 2.
void finish_extra_pass(j_common_ptr cinfo) {
  if (cinfo->progress != nullptr) monitor_of(cinfo)->extra_passes_done++;
}
