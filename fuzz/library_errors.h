// Codec-library errors as C++ exceptions, for targets that run a program's own code
// in-process. Like RunEnded, and unlike a longjmp, the throw runs the destructors of
// the frames it leaves (strings, open files); the library is built with unwind
// tables, so the exception passes through its frames too.
#pragma once

#include "codec/addon_messages.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/program_run.h"

struct LibraryError {
  int code;
};

[[noreturn]] inline void throw_library_error(j_common_ptr cinfo) {
  throw LibraryError{cinfo->err->msg_code};
}

// A silent standard error manager with the add-on texts whose fatal errors throw.
inline jpeg_error_mgr* throwing_error_manager(jpeg_error_mgr* manager) {
  jpeg_std_error(manager);
  manager->error_exit = throw_library_error;
  manager->emit_message = fuzz_silent_message;
  install_addon_messages(manager);
  return manager;
}
