// Codec-library errors as C++ exceptions, for targets that run a program's own code
// in-process. Like RunEnded, and unlike a longjmp, the throw runs the destructors of
// the frames it leaves (strings, open files); the library is built with unwind
// tables, so the exception passes through its frames too.
#pragma once

#include "codec/addon_messages.h"
#include "frontend/batch.h"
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

// Runs cycle once per input through run_input as a program's main does, each time on
// a codec object that create makes and destroy releases, until the arguments are used
// up or the run ends early or on a library error.
template <typename Codec, typename Create, typename Destroy, typename Cycle>
void run_driver_cycles(Codec* cinfo, int argc, char** argv, Create create, Destroy destroy,
                       Cycle cycle) {
  jpeg_error_mgr errors;
  cinfo->err = throwing_error_manager(&errors);
  try {
    for (int last_done = 0; last_done < argc - 1;) {
      create(cinfo);
      struct Release {
        Codec* cinfo;
        Destroy destroy;
        ~Release() { destroy(cinfo); }
      } release{cinfo, destroy};
      last_done = run_input(last_done, [&](int done) { return cycle(cinfo, argc, argv, done); });
    }
  } catch (const RunEnded&) {
  } catch (const LibraryError&) {
  }
}
