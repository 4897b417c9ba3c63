#include "transformer/metadata/xmp_packet.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr char kXmpNamespace[] = "http://ns.adobe.com/xap/1.0/";  // and its terminating zero

// XMP nests a handful of levels; deeper elements are not followed, which keeps a
// hostile packet from costing more than one pass.
constexpr std::size_t kDeepestElement = 64;

// One property: all of it, and its text when that is plain (no markup inside).
struct Property {
  std::size_t start = 0, end = 0;
  std::size_t text_start = 0, text_end = 0;
  bool plain_text = false;
};

using PropertyEdit = void (*)(char* text, const Property& property);

// The properties an edit is for: those named name, or every name starting with it.
struct PropertyName {
  std::string_view name;
  bool whole;

  bool matches(std::string_view candidate) const {
    return whole ? candidate == name : candidate.substr(0, name.size()) == name;
  }
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':';
}

std::size_t skip_spaces(std::string_view text, std::size_t at, std::size_t end) {
  while (at < end && is_space(text[at])) ++at;
  return at;
}

std::size_t name_end(std::string_view text, std::size_t at, std::size_t end) {
  while (at < end && is_name_char(text[at])) ++at;
  return at;
}

// The '>' that ends the tag opened before from; npos when a '<' comes first, which
// no tag or quoted value may hold.
std::size_t tag_end(std::string_view text, std::size_t from) {
  char quote = 0;
  for (std::size_t at = from; at < text.size(); ++at) {
    char c = text[at];
    if (c == '<') return std::string_view::npos;
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return at;
    }
  }
  return std::string_view::npos;
}

struct OpenElement {
  std::string_view name;
  std::size_t start, content_start;
  bool has_markup;
};

class PropertyScan {
 public:
  PropertyScan(JOCTET* data, std::size_t length, PropertyName name, PropertyEdit edit)
      : chars_(reinterpret_cast<char*>(data)), text_(chars_, length), name_(name), edit_(edit) {}

  void run() {
    for (std::size_t at = text_.find('<'); at != std::string_view::npos;) {
      std::size_t end = tag_end(text_, at + 1);
      if (end == std::string_view::npos) {
        at = text_.find('<', at + 1);
        continue;
      }
      tag(at, end);
      at = text_.find('<', end + 1);
    }
  }

 private:
  // The tag [at, end]: a closing tag, an element's start or an empty element; a
  // comment or processing instruction only counts as markup in its parent.
  void tag(std::size_t at, std::size_t end) {
    if (text_[at + 1] == '/') {
      close(at, end);
      return;
    }
    if (!open_.empty()) open_.back().has_markup = true;
    std::size_t after = name_end(text_, at + 1, end);
    if (after == at + 1) return;
    std::string_view name = text_.substr(at + 1, after - at - 1);
    attributes(after, end);
    if (text_[end - 1] == '/') {
      if (name_.matches(name)) edit_(chars_, {at, end + 1, 0, 0, false});
    } else if (open_.size() < kDeepestElement) {
      open_.push_back({name, at, end + 1, false});
    }
  }

  // name="value" or name='value', spaces allowed around '='.
  void attributes(std::size_t at, std::size_t end) {
    while (true) {
      std::size_t start = skip_spaces(text_, at, end);
      std::size_t after = name_end(text_, start, end);
      if (after == start || start == at) return;
      std::size_t equals = skip_spaces(text_, after, end);
      if (equals >= end || text_[equals] != '=') return;
      std::size_t open_quote = skip_spaces(text_, equals + 1, end);
      if (open_quote >= end || (text_[open_quote] != '"' && text_[open_quote] != '\'')) return;
      std::size_t close_quote = text_.find(text_[open_quote], open_quote + 1);
      if (close_quote >= end) return;
      if (name_.matches(text_.substr(start, after - start)))
        edit_(chars_, {start, close_quote + 1, open_quote + 1, close_quote, true});
      at = close_quote + 1;
    }
  }

  // Elements left open inside the one this tag closes are closed with it.
  void close(std::size_t at, std::size_t end) {
    std::size_t after = name_end(text_, at + 2, end);
    std::string_view name = text_.substr(at + 2, after - at - 2);
    if (skip_spaces(text_, after, end) != end) return;
    for (std::size_t i = open_.size(); i-- > 0;) {
      if (open_[i].name != name) continue;
      OpenElement element = open_[i];
      open_.resize(i);
      if (name_.matches(name))
        edit_(chars_, {element.start, end + 1, element.content_start, at, !element.has_markup});
      return;
    }
  }

  char* chars_;
  std::string_view text_;
  PropertyName name_;
  PropertyEdit edit_;
  std::vector<OpenElement> open_;
};

void reset_to_one(char* text, const Property& property) {
  if (!property.plain_text || property.text_start == property.text_end) return;
  text[property.text_start] = '1';
  std::memset(text + property.text_start + 1, ' ', property.text_end - property.text_start - 1);
}

void blank(char* text, const Property& property) {
  std::memset(text + property.start, ' ', property.end - property.start);
}

}  // namespace

bool is_xmp_marker(const jpeg_marker_struct& marker) {
  return marker.marker == JPEG_APP0 + 1 && marker.data_length >= sizeof kXmpNamespace &&
         std::memcmp(marker.data, kXmpNamespace, sizeof kXmpNamespace) == 0;
}

void reset_xmp_orientation(JOCTET* data, std::size_t length) {
  PropertyScan(data, length, {"tiff:Orientation", true}, reset_to_one).run();
}

void blank_xmp_gps(JOCTET* data, std::size_t length) {
  PropertyScan(data, length, {"exif:GPS", false}, blank).run();
}
