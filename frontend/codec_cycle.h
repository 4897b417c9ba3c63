// The end every per-file cycle of the codec programs shares, whichever way the
// cycle leaves: the codec object destroyed, then the percent line wiped.
#pragma once

#include "frontend/jpeg.h"
#include "frontend/progress.h"

class EndOfCycle {
 public:
  explicit EndOfCycle(j_common_ptr cinfo) : cinfo_(cinfo) {}
  ~EndOfCycle() {
    jpeg_destroy(cinfo_);
    end_progress_display(cinfo_);  // reads only the error manager, which outlives the object
  }
  EndOfCycle(const EndOfCycle&) = delete;
  EndOfCycle& operator=(const EndOfCycle&) = delete;

 private:
  j_common_ptr cinfo_;
};
