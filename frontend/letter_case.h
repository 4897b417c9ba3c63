// The desktop console's case rule for keywords and names: only the letters A to Z
// have another case.
#pragma once

inline char fold_letter(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
