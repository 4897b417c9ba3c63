/*
 * Turns the text after a switch into numbers and codec settings, holding values at a limit instead
 * of letting them overflow. The memory, pixel and restart readers go through
 * read_number_and_letter, then scale or choose by the letter. They write to their target only once
 * the value is accepted.
 */
#include "frontend/switch_values.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "frontend/console.h"

namespace {

constexpr long kLargestRestart = 65535;

// n * factor, held at the limits of a long instead of overflowing.
long saturating_product(long n, long factor) {
  long product;
  // Both factors used here are positive, so the sign of n alone tells which limit was passed.
  if (__builtin_mul_overflow(n, factor, &product)) return (n < 0) ? LONG_MIN : LONG_MAX;
  return product;
}

}  // namespace

bool read_int_value(const char* value, int* number, const char** rest) {
  char* end = nullptr;
  long parsed = std::strtol(value, &end, 10);
  if (end == value) return false;
  // Where long is wider than int, clamping must precede the cast: 3000000000 becomes 2147483647
  // rather than wrapping.
  if (parsed > INT_MAX) parsed = INT_MAX;
  if (parsed < INT_MIN) parsed = INT_MIN;
  *number = static_cast<int>(parsed);
  if (rest != nullptr) *rest = end;
  return true;
}

bool read_number_and_letter(const char* value, long* number, char* letter) {
  char* end = nullptr;
  *number = std::strtol(value, &end, 10);  // strtol holds out-of-range values at the limits
  // No digits were read, so a bare "m" is refused.
  if (end == value) return false;
  *letter = *end;
  return true;
}

bool set_memory_limit(j_common_ptr cinfo, const char* value) {
  long thousands = 0;
  char letter = 0;
  if (!read_number_and_letter(value, &thousands, &letter)) return false;
  // "2m" becomes 2000 here and 2000000 bytes below; any other letter is ignored.
  if (letter == 'm' || letter == 'M') thousands = saturating_product(thousands, 1000);
  cinfo->mem->max_memory_to_use = saturating_product(thousands, 1000);
  return true;
}

bool read_pixel_count(const char* value, std::uint64_t* pixels) {
  long count = 0;
  char letter = 0;
  if (!read_number_and_letter(value, &count, &letter) || count < 0) return false;
  if (letter == 'm' || letter == 'M') count = saturating_product(count, 1'000'000);
  *pixels = static_cast<std::uint64_t>(count);
  return true;
}

bool set_restart_interval(j_compress_ptr cinfo, const char* value) {
  long count = 0;
  char letter = 0;
  if (!read_number_and_letter(value, &count, &letter) || count < 0 || count > kLargestRestart)
    return false;
  if (letter == 'b' || letter == 'B') {
    cinfo->restart_interval = static_cast<unsigned int>(count);
    // The library recomputes restart_interval from a positive restart_in_rows, so an earlier row
    // count must be cleared.
    cinfo->restart_in_rows = 0;
  } else {
    cinfo->restart_in_rows = static_cast<int>(count);
  }
  return true;
}

void show_banner_once(const char* title, const char* notice) {
  if (shared_run.banner_shown) return;
  shared_run.banner_shown = true;
  std::fprintf(stderr, "%s, build %s (libjpeg API %d)\n", title, build_date().c_str(),
               JPEG_LIB_VERSION);
  std::fprintf(stderr, "%s\n", notice);
}
