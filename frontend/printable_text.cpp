#include "frontend/printable_text.h"

#include <cstddef>

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character of two bytes or more at text[at]
// that is no control character; 0 when there is none.
std::size_t printable_character_length(const std::string& text, std::size_t at) {
  auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
  };
  unsigned char lead = byte(0);
  std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  if (length == 0) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(byte(i))) return 0;
  }
  unsigned char second = byte(1);
  if (lead == 0xC2 && second <= 0x9F) return 0;             // C1 controls
  if (lead == 0xE0 && second < 0xA0) return 0;              // overlong
  if (lead == 0xED && second > 0x9F) return 0;              // surrogates
  if (lead == 0xF0 && second < 0x90) return 0;              // overlong
  if (lead == 0xF4 && second > 0x8F) return 0;              // beyond U+10FFFF
  return length;
}

}  // namespace

void append_escaped_byte(std::string& text, unsigned char byte) {
  if (byte == '\\') {
    text += "\\\\";
  } else if (byte >= 32 && byte <= 126) {
    text += static_cast<char>(byte);
  } else {  // three octal digits, as "\\%03o" prints them
    text += '\\';
    text += static_cast<char>('0' + (byte >> 6));
    text += static_cast<char>('0' + ((byte >> 3) & 7));
    text += static_cast<char>('0' + (byte & 7));
  }
}

std::string printable_name(const std::string& name) {
  std::string shown;
  for (std::size_t at = 0; at < name.size();) {
    std::size_t length = printable_character_length(name, at);
    if (length != 0) {
      shown.append(name, at, length);
      at += length;
    } else {
      append_escaped_byte(shown, static_cast<unsigned char>(name[at++]));
    }
  }
  return shown;
}
