// Lookups in keyword tables (rows with a `keyword` and its `min_length`), the
// value words of switches, and the value words every program accepts.
#pragma once

#include "codec/jpeg.h"
#include "frontend/run_state.h"
#include "frontend/table_rows.h"

// True when arg is a prefix of keyword at least min_length long; letters A-Z of
// arg are folded to lower case, keyword is compared as written.
bool keyword_match(const char* arg, const char* keyword, int min_length);

// The first of rows whose keyword text abbreviates (keyword_match), or nullptr: the
// table's order shares out the short forms.
template <typename Row>
const Row* find_keyword(const TableRows<Row>& rows, const char* text) {
  for (const Row& row : rows) {
    if (keyword_match(text, row.keyword, row.min_length)) return &row;
  }
  return nullptr;
}

// One word a switch's value may abbreviate: its minimum, the choice it makes (a
// value of the switch's own enumeration) and the output-name suffix it offers.
struct ValueWord {
  const char* keyword;
  int min_length;
  int choice;
  const char* suffix = nullptr;  // nullptr: none
};

using ValueWords = TableRows<ValueWord>;

// The words of -dct; each chooses a J_DCT_METHOD.
inline constexpr ValueWord kDctWords[] = {
    {"int", 1, JDCT_ISLOW},
    {"fast", 2, JDCT_IFAST},
    {"float", 2, JDCT_FLOAT},
};

// The words of -existing; each chooses an ExistingOutput. The programs that never
// ask take only the last two (kUnaskedExistingWords).
inline constexpr ValueWord kExistingWords[] = {
    {"ask", 1, static_cast<int>(ExistingOutput::Ask)},
    {"replace", 1, static_cast<int>(ExistingOutput::Replace)},
    {"skip", 1, static_cast<int>(ExistingOutput::Skip)},
};
inline constexpr ValueWords kUnaskedExistingWords = {kExistingWords + 1, 2};
