// Characters and numbers of the text files the programs read (switch files, PPM
// headers and colour maps), where "#" starts a comment.
#pragma once

#include <climits>
#include <cstdio>

// The next character of file; a comment runs to the end of its line and reads as the
// line feed that ends it, or as EOF when the file ends first.
inline int next_text_char(std::FILE* file) {
  int c = std::getc(file);
  if (c == '#') {
    do {
      c = std::getc(file);
    } while (c != '\n' && c != EOF);
  }
  return c;
}

// What read_unsigned_number found.
enum class NumberRead { Done, FileEnded, NotANumber };

// Skips white space (and comments), then reads a decimal number into value; the
// character that ends it is consumed. Numbers beyond an unsigned are held at its
// limit rather than wrapped, so they stay out of range instead of turning into
// plausible small values.
inline NumberRead read_unsigned_number(std::FILE* file, unsigned* value) {
  int c;
  do {
    c = next_text_char(file);
    if (c == EOF) return NumberRead::FileEnded;
  } while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
  if (c < '0' || c > '9') return NumberRead::NotANumber;
  unsigned number = static_cast<unsigned>(c - '0');
  while ((c = next_text_char(file)) >= '0' && c <= '9') {
    unsigned digit = static_cast<unsigned>(c - '0');
    number = number > (UINT_MAX - digit) / 10 ? UINT_MAX : number * 10 + digit;
  }
  *value = number;
  return NumberRead::Done;
}
