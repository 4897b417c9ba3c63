/*
 * Checks that printable_name() makes a file name harmless to a terminal while leaving valid UTF-8
 * readable. Control characters and bytes that do not form a proper character become backslash
 * escapes, byte by byte.
 */
#include "frontend/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  const char* name;
  std::string raw;
  std::string shown;
};

TEST(PrintableName, ControlsAndBrokenCharactersEscapedTheRestAsItIs) {
  // Escapes have three octal digits, so a digit that follows stays separate: 0x9b is octal 233,
  // and 0x9b before "2J" gives \2332J. U+009B is valid UTF-8 but a control, so both its bytes, c2
  // and 9b, are escaped, while U+00A0 just above that range passes.
  const NameCase cases[] = {
      {"plain", "photo 1.jpg", "photo 1.jpg"},
      {"an escape sequence", "a\x1b[2Jb.jpg", "a\\033[2Jb.jpg"},
      {"line ends", "a\nb\r.jpg", "a\\012b\\015.jpg"},
      {"tab, bell and delete", "\t\a\x7f", "\\011\\007\\177"},
      {"a backslash", "a\\033.jpg", "a\\\\033.jpg"},  // stays unlike an escape
      {"UTF-8 characters", "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x93\xb7", "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x93\xb7"},
      {"a C1 control in UTF-8", "a\xc2\x9b" "2Jb", "a\\302\\2332Jb"},
      {"the highest C1 and the lowest after", "\xc2\x9f\xc2\xa0", "\\302\\237\xc2\xa0"},
      {"a lone 8-bit CSI", "a\x9b" "2J", "a\\2332J"},
      {"a cut character", "a\xc3", "a\\303"},
      {"a lead without its continuation", "\xe6\x97x", "\\346\\227x"},
      {"an overlong form", "\xc0\xaf\xe0\x80\xaf", "\\300\\257\\340\\200\\257"},
      {"a surrogate", "\xed\xa0\x80", "\\355\\240\\200"},
      {"beyond the last code point", "\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
      {"a NUL inside", std::string("a\0b", 3), "a\\000b"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(printable_name(c.raw), c.shown) << c.name;
}

}  // namespace
