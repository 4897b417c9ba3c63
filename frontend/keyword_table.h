// Lookups in keyword tables (rows with a `keyword` and its `min_length`), the
// value words of switches and the DCT words both codec directions accept.
#pragma once

#include <cstddef>

#include "frontend/console.h"
#include "frontend/jpeg.h"

// The first of count rows whose keyword text abbreviates (keyword_match), or
// nullptr: the table's order shares out the short forms.
template <typename Row>
const Row* find_keyword(const Row* rows, std::size_t count, const char* text) {
  for (std::size_t i = 0; i < count; ++i) {
    if (keyword_match(text, rows[i].keyword, rows[i].min_length)) return &rows[i];
  }
  return nullptr;
}

template <typename Row, std::size_t N>
const Row* find_keyword(const Row (&rows)[N], const char* text) {
  return find_keyword(rows, N, text);
}

// One word a switch's value may abbreviate: its minimum, the choice it makes (a
// value of the switch's own enumeration) and the output-name suffix it offers.
struct ValueWord {
  const char* keyword;
  int min_length;
  int choice;
  const char* suffix = nullptr;  // nullptr: none
};

struct ValueWords {
  const ValueWord* first;
  std::size_t count;
};

template <std::size_t N>
constexpr ValueWords words_of(const ValueWord (&words)[N]) {
  return {words, N};
}

// The words of -dct; each chooses a J_DCT_METHOD.
inline constexpr ValueWord kDctWords[] = {
    {"int", 1, JDCT_ISLOW},
    {"fast", 2, JDCT_IFAST},
    {"float", 2, JDCT_FLOAT},
};
