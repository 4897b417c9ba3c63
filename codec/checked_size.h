// Size arithmetic for values that come from files: every product is checked
// before it is formed, and a refusal raises the caller's message code.
#pragma once

#include <cstddef>
#include <cstdint>
#include "codec/jpeg.h"

// a * b, or raises code through cinfo's error manager when the product would not
// fit in limit.
inline std::size_t checked_product(j_common_ptr cinfo, std::size_t a, std::size_t b,
                                   int code, std::size_t limit = SIZE_MAX) {
  if (a != 0 && b > limit / a) {
    cinfo->err->msg_code = code;
    (*cinfo->err->error_exit)(cinfo);
  }
  return a * b;
}

// a + b, with the same refusal.
inline std::size_t checked_sum(j_common_ptr cinfo, std::size_t a, std::size_t b, int code,
                               std::size_t limit = SIZE_MAX) {
  if (b > limit || a > limit - b) {
    cinfo->err->msg_code = code;
    (*cinfo->err->error_exit)(cinfo);
  }
  return a + b;
}
