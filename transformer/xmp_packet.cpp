/*
 * Edits XMP properties directly in a marker's bytes, never changing the length, so the sizes
 * recorded around them stay valid. It scans text rather than parsing XML: for_each_property finds
 * a name, the character before it decides between attribute and element, and the matching helper
 * fills a Property with offsets that the edit callback overwrites. Malformed markup makes a helper
 * return false, and the scan then moves on past that name.
 */
#include "transformer/xmp_packet.h"

#include <cstring>
#include <string_view>

namespace {

constexpr char kXmpNamespace[] = "http://ns.adobe.com/xap/1.0/";  // and its terminating zero

// One property: all of it, and its text when that is plain (no markup inside).
struct Property {
  // Offsets into the packet, each end one past the last byte. A self-closing element has no text,
  // so its text offsets stay 0 and must not be used.
  std::size_t start = 0, end = 0;
  std::size_t text_start = 0, text_end = 0;
  bool plain_text = false;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '-' || c == '.' || c == ':';
}

std::size_t skip_spaces(std::string_view text, std::size_t at) {
  while (at < text.size() && is_space(text[at])) ++at;
  return at;
}

std::size_t name_end(std::string_view text, std::size_t at) {
  while (at < text.size() && is_name_char(text[at])) ++at;
  return at;
}

// name="text" or name='text', the name at [start, after).
bool attribute_at(std::string_view text, std::size_t start, std::size_t after, Property* found) {
  std::size_t at = skip_spaces(text, after);
  if (at >= text.size() || text[at] != '=') return false;
  at = skip_spaces(text, at + 1);
  if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return false;
  // Only the same kind of quote closes the value, so the other kind may occur inside it. For a =
  // "6" with the name at 0, the property is [0, 7) and its text [5, 6).
  std::size_t close = text.find(text[at], at + 1);
  if (close == std::string_view::npos) return false;
  *found = {start, close + 1, at + 1, close, true};
  return true;
}

// The '>' that ends the tag whose name ends at after, past quoted values.
std::size_t tag_end(std::string_view text, std::size_t after) {
  for (std::size_t at = after; at < text.size(); ++at) {
    if (text[at] == '>') return at;
    if (text[at] == '"' || text[at] == '\'') {
      // Jumps to the closing quote, and the loop's increment then steps past it, so a '>' inside a
      // quoted value does not end the tag.
      at = text.find(text[at], at + 1);
      if (at == std::string_view::npos) break;
    }
  }
  return std::string_view::npos;
}

// The "</name>" closing the element, from at.
bool closing_tag(std::string_view text, std::string_view name, std::size_t at,
                 std::size_t* start, std::size_t* end) {
  for (at = text.find("</", at); at != std::string_view::npos; at = text.find("</", at + 2)) {
    std::size_t after = at + 2 + name.size();
    // The name_end test rejects a longer name that merely begins with this one.
    if (text.compare(at + 2, name.size(), name) != 0 || name_end(text, after) != after) continue;
    after = skip_spaces(text, after);
    if (after >= text.size() || text[after] != '>') return false;
    *start = at;
    *end = after + 1;
    return true;
  }
  return false;
}

// <name ...>text</name> or <name .../>, the '<' at start and the name ending at after.
bool element_at(std::string_view text, std::size_t start, std::size_t after, Property* found) {
  std::size_t open_end = tag_end(text, after);
  if (open_end == std::string_view::npos) return false;
  if (text[open_end - 1] == '/') {
    *found = {start, open_end + 1, 0, 0, false};
    return true;
  }
  std::size_t close_start = 0, close_end = 0;
  // The full name as written, which may be longer than the prefix searched for: a search for
  // exif:GPS can need </exif:GPSLatitude> as its close.
  std::string_view name = text.substr(start + 1, after - start - 1);
  if (!closing_tag(text, name, open_end + 1, &close_start, &close_end)) return false;
  std::string_view inside = text.substr(open_end + 1, close_start - open_end - 1);
  *found = {start, close_end, open_end + 1, close_start, inside.find('<') == inside.npos};
  return true;
}

// Calls edit on every property whose name is name (whole_name) or starts with it.
template <typename Edit>
void for_each_property(JOCTET* data, std::size_t length, std::string_view name, bool whole_name,
                       Edit edit) {
  std::string_view text(reinterpret_cast<const char*>(data), length);
  std::size_t at = text.find(name);
  while (at != std::string_view::npos) {
    std::size_t after = name_end(text, at + name.size());
    // Requiring at > 0 keeps the text[at - 1] reads below in bounds. A name in a closing tag
    // follows '/', so it matches neither form.
    bool named = at > 0 && (!whole_name || after == at + name.size());
    Property found;
    bool is_property = named && ((is_space(text[at - 1]) && attribute_at(text, at, after, &found)) ||
                                 (text[at - 1] == '<' && element_at(text, at - 1, after, &found)));
    if (is_property) edit(reinterpret_cast<char*>(data), found);
    // Resuming at the property's end skips whatever was nested in it; after a rejected match only
    // the searched name is skipped.
    at = text.find(name, is_property ? found.end : at + name.size());
  }
}

}  // namespace

bool is_xmp_marker(const jpeg_marker_struct& marker) {
  // The length is tested first so that memcmp stays within the marker's data.
  return marker.marker == JPEG_APP0 + 1 && marker.data_length >= sizeof kXmpNamespace &&
         std::memcmp(marker.data, kXmpNamespace, sizeof kXmpNamespace) == 0;
}

void reset_xmp_orientation(JOCTET* data, std::size_t length) {
  for_each_property(data, length, "tiff:Orientation", true, [](char* text, const Property& p) {
    // An empty value has no byte to hold the digit, and the padding length below would wrap
    // around.
    if (!p.plain_text || p.text_start == p.text_end) return;
    text[p.text_start] = '1';
    // Spaces fill the rest of the old value, so a three-byte text becomes '1' and two spaces.
    std::memset(text + p.text_start + 1, ' ', p.text_end - p.text_start - 1);
  });
}

void blank_xmp_gps(JOCTET* data, std::size_t length) {
  for_each_property(data, length, "exif:GPS", false, [](char* text, const Property& p) {
    // Blanks name, quotes or tags, and value together; exif:GPSLatitude="52" turns into 21 spaces.
    std::memset(text + p.start, ' ', p.end - p.start);
  });
}
