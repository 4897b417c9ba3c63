// Where an XMP packet lies in an APP1 marker, and how its text is stored: the
// markers readers take for XMP, and the code units of the packet's text (UTF-8,
// UTF-16 or UTF-32 in either byte order), seen one unit to a character.
#pragma once

#include <cstddef>
#include <string>

#include "codec/jpeg.h"

enum class XmpKind {
  None,
  Standard,  // a whole packet: "http...", "XMP\0" in any case, or "<?xpacket" within
  Extended,  // one chunk of a packet too long for a marker
};

// What kind of XMP an APP1 marker holds; None for an EXIF block and other markers.
XmpKind xmp_kind(const jpeg_marker_struct& marker);

// The text of a packet: the bytes [start, start + units * width) as code units of
// width bytes, big-endian or little-endian.
struct XmpText {
  std::size_t start = 0, units = 0;
  unsigned width = 1;
  bool big_endian = false;
};

// The text of the packet in the marker data [data, data + length) of a standard
// packet (from_start false: after its header) or of a whole extended packet
// (from_start true).
XmpText find_xmp_text(const JOCTET* data, std::size_t length, bool from_start);

// The text one character per code unit: a unit above 0x7F becomes 0x80, which no
// markup uses.
std::string narrow_xmp_text(const JOCTET* data, const XmpText& text);

// Writes c (a character of markup) as code unit index of text.
void put_xmp_char(JOCTET* data, const XmpText& text, std::size_t index, char c);

// The chunk header of an extended packet: its namespace, the GUID of the whole
// packet, its full length and this chunk's offset (both 32-bit, big-endian).
constexpr char kXmpExtensionNamespace[] = "http://ns.adobe.com/xmp/extension/";
constexpr std::size_t kXmpGuidLength = 32;
constexpr std::size_t kXmpChunkHeader = sizeof kXmpExtensionNamespace + kXmpGuidLength + 8;
