// Outside text as the console shows it: a hostile file name or comment must not be
// able to send the terminal control sequences.
#pragma once

#include <string>

// Appends byte as the listings show it: printable ASCII as it is, a backslash
// doubled (so that escapes stay unambiguous), any other byte as a backslash and
// three octal digits.
void append_escaped_byte(std::string& text, unsigned char byte);

// name as it may be printed: control characters (C0, DEL, and C1 written in UTF-8)
// and bytes that are no part of a well-formed UTF-8 character escaped as
// append_escaped_byte does, every other character (non-ASCII ones too) as it is.
std::string printable_name(const std::string& name);
