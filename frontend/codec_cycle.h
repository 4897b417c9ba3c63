// The end every per-file cycle of the codec programs shares, whichever way the
// cycle leaves: the codec object destroyed, then the percent line wiped.
#pragma once

#include "codec/jpeg.h"
#include "codec/progress.h"
#include "frontend/run_state.h"

class EndOfCycle {
 public:
  explicit EndOfCycle(j_common_ptr cinfo) : cinfo_(cinfo) {}
  ~EndOfCycle() {
    jpeg_destroy(cinfo_);
    end_progress_display(cinfo_, shared_run.quiet);  // reads only the error manager, which outlives the object
  }
  EndOfCycle(const EndOfCycle&) = delete;
  EndOfCycle& operator=(const EndOfCycle&) = delete;

 private:
  j_common_ptr cinfo_;
};
