/*
 * Tells which APP1 markers hold XMP, finds where a packet's text starts and how wide its code
 * units are, and converts between those units and plain chars. A position in the narrowed string
 * is a code unit index, so an offset found there can go straight to put_xmp_char with the same
 * XmpText.
 */
#include "transformer/metadata/xmp_packet.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "transformer/metadata/exif_layout.h"

namespace {

constexpr char kXmpNamespace[] = "http://ns.adobe.com/xap/1.0/";
constexpr char kPacketStart[] = "<?xpacket";

std::string_view text_of(const jpeg_marker_struct& marker) {
  return {reinterpret_cast<const char*>(marker.data), marker.data_length};
}

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// Setting bit 0x20 turns an ASCII capital into its small letter, so XMP, xmp and mixed forms all
// match; the zero byte is required.
bool starts_xmp_word(std::string_view text) {
  return text.size() >= 4 && (text[0] | 0x20) == 'x' && (text[1] | 0x20) == 'm' &&
         (text[2] | 0x20) == 'p' && text[3] == '\0';
}

// Where the packet's own bytes start after the header a reader skips.
std::size_t header_length(std::string_view text) {
  // The name with its closing zero is 29 bytes long, so the packet starts at 29. Without the zero,
  // the next test starts it at 28.
  if (starts_with(text, std::string_view(kXmpNamespace, sizeof kXmpNamespace)))
    return sizeof kXmpNamespace;
  if (starts_with(text, kXmpNamespace)) return sizeof kXmpNamespace - 1;
  if (starts_xmp_word(text)) return 4;
  std::size_t first_tag = text.find('<');
  return first_tag == std::string_view::npos ? text.size() : first_tag;
}

bool zeros(const JOCTET* at, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (at[i] != 0) return false;
  return true;
}

// The encoding of text that starts at bytes: a byte order mark, or the zero bytes
// around its first character, which in XMP is markup or a space.
XmpText encoding_at(const JOCTET* bytes, std::size_t length) {
  // The four-byte forms are tested before the two-byte ones, because FF FE 00 00 also begins with
  // the UTF-16 mark FF FE. Text that matches no case keeps width 1, which covers UTF-8.
  XmpText text;
  if (length >= 4 && zeros(bytes, 2) && bytes[2] == 0xFE && bytes[3] == 0xFF)
    text = {0, 0, 4, true};
  else if (length >= 4 && bytes[0] == 0xFF && bytes[1] == 0xFE && zeros(bytes + 2, 2))
    text = {0, 0, 4, false};
  else if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
    text = {0, 0, 2, true};
  else if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
    text = {0, 0, 2, false};
  else if (length >= 4 && zeros(bytes, 3) && bytes[3] != 0)
    text = {0, 0, 4, true};
  else if (length >= 4 && bytes[0] != 0 && zeros(bytes + 1, 3))
    text = {0, 0, 4, false};
  else if (length >= 2 && bytes[0] == 0 && bytes[1] != 0)
    text = {0, 0, 2, true};
  else if (length >= 2 && bytes[0] != 0 && bytes[1] == 0)
    text = {0, 0, 2, false};
  // Rounds down; the caller can compare units * width with the length to notice a cut last unit.
  text.units = length / text.width;
  return text;
}

}  // namespace

XmpKind xmp_kind(const jpeg_marker_struct& marker) {
  if (marker.marker != JPEG_APP0 + 1) return XmpKind::None;
  std::string_view text = text_of(marker);
  // Tested first, since this namespace also starts with "http" and would pass for a standard
  // packet.
  if (starts_with(text, std::string_view(kXmpExtensionNamespace, sizeof kXmpExtensionNamespace)))
    return XmpKind::Extended;
  // An EXIF block could contain the packet's opening somewhere in its data, so it is ruled out
  // before the search.
  if (exif_tiff_start(marker.data, marker.data_length) != 0) return XmpKind::None;
  if (starts_with(text, "http") || starts_xmp_word(text) ||
      text.find(kPacketStart) != std::string_view::npos)
    return XmpKind::Standard;
  return XmpKind::None;
}

XmpText find_xmp_text(const JOCTET* data, std::size_t length, bool from_start) {
  std::size_t start =
      from_start ? 0 : header_length({reinterpret_cast<const char*>(data), length});
  XmpText text = encoding_at(data + start, length - start);
  text.start = start;
  return text;
}

std::string narrow_xmp_text(const JOCTET* data, const XmpText& text) {
  std::string narrow(text.units, '\0');
  const JOCTET* unit = data + text.start;
  for (std::size_t i = 0; i < text.units; ++i, unit += text.width) {
    // The bytes 00 3C in big-endian UTF-16 give 0x3C, a '<'. In UTF-8 each byte of a longer
    // character becomes its own 0x80, which keeps indexes equal to unit positions.
    std::uint32_t value = 0;
    for (unsigned b = 0; b < text.width; ++b)
      value |= std::uint32_t{unit[b]} << (8 * (text.big_endian ? text.width - 1 - b : b));
    narrow[i] = value < 0x80 ? static_cast<char>(value) : static_cast<char>(0x80);
  }
  return narrow;
}

void put_xmp_char(JOCTET* data, const XmpText& text, std::size_t index, char c) {
  JOCTET* unit = data + text.start + index * text.width;
  std::memset(unit, 0, text.width);
  // The character goes into the lowest byte, the last one in big-endian order. With start 29 and
  // width 2, index 5 covers bytes 39 and 40, and c lands in 40.
  unit[text.big_endian ? text.width - 1 : 0] = static_cast<JOCTET>(c);
}
