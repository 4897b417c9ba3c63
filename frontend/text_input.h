// Characters of the text files the programs read (switch files, PPM headers and
// colour maps), where "#" starts a comment.
#pragma once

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
