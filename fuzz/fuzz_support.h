// An error manager for fuzz targets: a fatal codec error returns control to the
// target instead of ending the process, and nothing is printed.
#pragma once

#include <csetjmp>

#include "codec/jpeg.h"

struct FuzzErrorManager {
  jpeg_error_mgr pub;  // first: the library sees only this
  std::jmp_buf escape;
};

inline void fuzz_error_exit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<FuzzErrorManager*>(cinfo->err)->escape, 1);
}

inline void fuzz_silent_message(j_common_ptr, int) {}

inline jpeg_error_mgr* fuzz_error_manager(FuzzErrorManager* manager) {
  jpeg_std_error(&manager->pub);
  manager->pub.error_exit = fuzz_error_exit;
  manager->pub.emit_message = fuzz_silent_message;
  return &manager->pub;
}
