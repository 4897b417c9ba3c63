/*
 * Tests whether a typed word abbreviates a keyword, walking both strings together until one ends
 * or they differ.
 */
#include "frontend/keyword_table.h"

#include "frontend/letter_case.h"

bool keyword_match(const char* arg, const char* keyword, int min_length) {
  int matched = 0;
  for (;;) {
    char a = *arg++;
    // With keyword "fast" and a minimum of 2, "f" fails here and "FA" passes.
    if (a == '\0') return matched >= min_length;
    char k = *keyword++;
    if (k == '\0') return false;
    if (fold_letter(a) != k) return false;
    ++matched;
  }
}
