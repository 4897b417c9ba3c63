// The one error manager of the tests and fuzz targets that need a library error to
// come back: the library's standard manager, except that a fatal error keeps its
// text and leaves by a longjmp or a throw, and that the lines the library would
// print can be kept or left out instead. Header only and needing nothing but the
// library, so that the fuzz targets include it too.
#pragma once

#include <csetjmp>
#include <string>

#include "codec/jpeg.h"

struct EscapingErrors {
  jpeg_error_mgr pub;             // first: the library sees only this
  std::jmp_buf escape;            // set by the caller when a fatal error jumps
  char message[JMSG_LENGTH_MAX];  // the fatal error's text; empty until one is raised
  std::string* lines;             // the kept warning and trace lines (keep_library_lines)
};

// What a fatal error throws under throwing_errors.
struct LibraryError {
  int code;  // the library's msg_code
};

namespace escaping_errors_detail {

inline EscapingErrors* of(j_common_ptr cinfo) {
  return reinterpret_cast<EscapingErrors*>(cinfo->err);
}

[[noreturn]] inline void jump_back(j_common_ptr cinfo) {
  (*cinfo->err->format_message)(cinfo, of(cinfo)->message);
  std::longjmp(of(cinfo)->escape, 1);
}

[[noreturn]] inline void throw_back(j_common_ptr cinfo) {
  (*cinfo->err->format_message)(cinfo, of(cinfo)->message);
  throw LibraryError{cinfo->err->msg_code};
}

inline void keep_line(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  *of(cinfo)->lines += std::string(text) + "\n";
}

// The standard emit_message still counts the warnings it passes here.
inline void leave_out_line(j_common_ptr) {}

inline jpeg_error_mgr* standard(EscapingErrors* errors, void (*exit)(j_common_ptr)) {
  jpeg_std_error(&errors->pub);
  errors->pub.error_exit = exit;
  errors->message[0] = '\0';
  errors->lines = nullptr;
  return &errors->pub;
}

}  // namespace escaping_errors_detail

// The standard manager in errors, except that a fatal error keeps its text and jumps
// to errors->escape, which the caller sets with setjmp before the first library call
// that may fail; returns the manager for cinfo->err.
inline jpeg_error_mgr* escaping_errors(EscapingErrors* errors) {
  return escaping_errors_detail::standard(errors, escaping_errors_detail::jump_back);
}

// As escaping_errors, but a fatal error throws LibraryError: for code whose frames
// hold objects with destructors, which a longjmp would pass over.
inline jpeg_error_mgr* throwing_errors(EscapingErrors* errors) {
  return escaping_errors_detail::standard(errors, escaping_errors_detail::throw_back);
}

// The warning and trace lines the library would print are appended to lines
// instead, each ending with a line feed.
inline void keep_library_lines(EscapingErrors* errors, std::string* lines) {
  errors->lines = lines;
  errors->pub.output_message = escaping_errors_detail::keep_line;
}

// The warning and trace lines are left out; the warnings are still counted.
inline void leave_out_library_lines(EscapingErrors* errors) {
  errors->pub.output_message = escaping_errors_detail::leave_out_line;
}
