// Percent-done display hooked into the codec library's progress callback, which
// also watches what a decompression object consumes (the scan limit).
#pragma once

#include <cstdio>
#include <string>

#include "codec/jpeg.h"

struct ProgressMonitor {
  jpeg_progress_mgr hook;  // first: the library hands the callback only &hook
  int extra_passes_done;
  int extra_passes_total;
  int last_percent;
  bool draws;      // false: the monitor only watches the input
  int scan_limit;  // a decompression object's most scans; 0: no limit
};

// Installs monitor on cinfo. It draws unless tracing is on (trace output and the
// percent line would garble each other) or quiet is set; a decompression object gets
// it then all the same, watching its input without drawing. On a decompression
// object it refuses scans beyond scan_limit.
void start_progress_display(j_common_ptr cinfo, ProgressMonitor* monitor, bool quiet,
                            int scan_limit = 0);

// Installs monitor on cinfo to watch its input only (scans beyond scan_limit), for a
// program or an object that shows no percent.
void start_input_watch(j_decompress_ptr cinfo, ProgressMonitor* monitor, int scan_limit);

// The library's progress callback; readers and writers call it for their own passes.
// On a decompression object it first applies the scan limit, which may end the
// file through the error manager.
void show_progress(j_common_ptr cinfo);

// Wipes the percent line unless tracing is on or quiet is set.
void end_progress_display(j_common_ptr cinfo, bool quiet);

// text on a line of its own on the error stream, in one write, the percent wiped
// first when it is on the line.
void print_message_line(const std::string& text);

// The library's output_message for every error manager: its message through
// print_message_line.
void print_library_message(j_common_ptr cinfo);

// Helpers for a module's own pass (a whole-image load or store): announce it when
// set up, report each row before handling it, count it done at the end. Each does
// nothing when no monitor is installed.
void announce_extra_pass(j_common_ptr cinfo);
void report_extra_pass_row(j_common_ptr cinfo, long rows_done, long rows_total);
void finish_extra_pass(j_common_ptr cinfo);
