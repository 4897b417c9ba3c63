// Helpers for the transformer's end-to-end tests: the programs' texts and a
// comparison of coefficients.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/jpeg_fixtures.h"
#include "tests/support/jpeg_markers.h"
#include "tests/support/run_program.h"
#include "tests/transformer/engine_harness.h"

namespace transformer_test {

inline const std::string kPause = "--- press any key ---\n";

// The percent display's drawings depend on the library's passes.
inline const RunOptions kWithoutProgress = RunOptions().without_progress();

// The same frame, sampling and coefficients (tables aside).
inline bool same_coefficients(const engine_test::CoefficientImage& a,
                              const engine_test::CoefficientImage& b) {
  if (a.width != b.width || a.height != b.height) return false;
  if (a.components.size() != b.components.size()) return false;
  for (std::size_t ci = 0; ci < a.components.size(); ++ci) {
    const engine_test::Component& one = a.components[ci];
    const engine_test::Component& other = b.components[ci];
    if (one.h != other.h || one.v != other.v || one.coefficients != other.coefficients)
      return false;
  }
  return true;
}

// One of the transformer builds run with args, and the output it is to write.
struct BuildCase {
  const std::string& program;
  std::vector<std::string> args;
  const char* output;
};

inline int count_of(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

}  // namespace transformer_test
