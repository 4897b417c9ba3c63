// Percent-done display hooked into the codec library's progress callback.
#pragma once

#include <cstdio>
#include "frontend/jpeg.h"

struct ProgressMonitor {
  jpeg_progress_mgr hook;  // first: the library hands the callback only &hook
  int extra_passes_done;
  int extra_passes_total;
  int last_percent;
};

// Installs monitor on cinfo unless tracing is on (trace output and the percent
// line would garble each other).
void start_progress_display(j_common_ptr cinfo, ProgressMonitor* monitor);

// The library's progress callback; readers and writers call it for their own passes.
void show_progress(j_common_ptr cinfo);

// Wipes the percent line unless tracing is on.
void end_progress_display(j_common_ptr cinfo);

// Helpers for a module's own pass (a whole-image load or store): announce it when
// set up, report each row before handling it, count it done at the end. Each does
// nothing when no monitor is installed.
void announce_extra_pass(j_common_ptr cinfo);
void report_extra_pass_row(j_common_ptr cinfo, long rows_done, long rows_total);
void finish_extra_pass(j_common_ptr cinfo);
