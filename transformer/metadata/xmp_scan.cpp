/*
 * Reads a packet's XML in one forward pass and records which ranges to blank or renumber, without
 * changing the text itself. run takes text and markup in turn; a start tag collects its
 * attributes, binds their namespaces and then opens its element, and an end tag undoes exactly
 * that. The stacks for open elements, text meanings, value properties and prefixes must grow and
 * shrink together, or later names and values resolve wrongly. Names are views into the scanned
 * text, which must outlive the Scanner. Malformed markup ends the pass at once with the changes
 * found so far.
 */
#include "transformer/metadata/xmp_scan.h"

#include <unordered_map>

namespace {

constexpr std::string_view kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kTiffNamespace = "http://ns.adobe.com/tiff/1.0/";
constexpr std::string_view kExifNamespace = "http://ns.adobe.com/exif/1.0/";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The namespaces whose properties hold a position, and how those names start.
struct PositionNamespace {
  std::string_view uri, local_start;
};

constexpr PositionNamespace kPositionNamespaces[] = {
    {"http://ns.adobe.com/exif/1.0/", "GPS"},
    {"http://iptc.org/std/Iptc4xmpExt/2008-02-29/", "GPS"},
    {"http://www.dji.com/drone-dji/1.0/", "Gps"},
};

// The properties whose values a scan reads or sets.
enum class Value { None, Orientation, Width, Height };

struct ValueProperty {
  std::string_view uri, local;
  Value value;
};

// Both the EXIF and the TIFF names for the image's size are listed, so that a packet holding both
// gets the same numbers in each.
constexpr ValueProperty kValueProperties[] = {
    {kTiffNamespace, "Orientation", Value::Orientation},
    {kExifNamespace, "PixelXDimension", Value::Width},
    {kExifNamespace, "PixelYDimension", Value::Height},
    {kTiffNamespace, "ImageWidth", Value::Width},
    {kTiffNamespace, "ImageLength", Value::Height},
};

// Readers take a prefix that no element binds for the namespace it names by
// convention.
struct ConventionalPrefix {
  std::string_view prefix, uri;
};

constexpr ConventionalPrefix kConventionalPrefixes[] = {
    {"exif", kExifNamespace},
    {"tiff", kTiffNamespace},
    {"rdf", kRdfNamespace},
    {"Iptc4xmpExt", "http://iptc.org/std/Iptc4xmpExt/2008-02-29/"},
    {"drone-dji", "http://www.dji.com/drone-dji/1.0/"},
};

// The namespace of a name that has none; it equals no URI in the tables, so such a name matches no
// property.
constexpr std::string_view npos_view;
constexpr std::size_t npos = std::string_view::npos;

struct Name {
  std::string_view uri, local;

  bool is(std::string_view in, std::string_view name) const { return uri == in && local == name; }
  Value value() const {
    for (const ValueProperty& property : kValueProperties)
      if (is(property.uri, property.local)) return property.value;
    return Value::None;
  }
  bool is_position() const {
    // Only the start of the local name is compared, case included, so exif:GPSLatitude and
    // exif:GPSTimeStamp both match.
    for (const PositionNamespace& space : kPositionNamespaces)
      if (uri == space.uri && local.substr(0, space.local_start.size()) == space.local_start)
        return true;
    return false;
  }
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Names are ASCII in every packet seen; 0x80 stands for any other character.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':' || c == '\x80';
}

struct Attribute {
  std::size_t start, end;  // name="value", quotes included
  std::string_view name;
  std::size_t value_start, value_end;
};

// Made by start_tag and kept on open_ until its end tag, so that close_element knows where the
// element began and what to undo.
struct Element {
  std::string_view name;
  std::size_t start;
  std::size_t bindings;  // namespace prefixes it bound
  bool position;         // blanked whole once closed
  Value property;        // the value property it is, if any
  Value text;            // what its text is the value of: its own, or an rdf:value's
};

class Scanner {
 public:
  Scanner(std::string_view text, const XmpScanJob& job) : text_(text), job_(job) {}

  XmpScan run() {
    std::size_t at = 0;
    while (at < text_.size()) {
      std::size_t tag = text_.find('<', at);
      // Text before a tag belongs to the element open at that point, so it is handled before the
      // tag can change the stacks.
      character_data(at, tag == npos ? text_.size() : tag);
      if (tag == npos) break;
      at = markup(tag);
      // The result is moved out here or below, so a Scanner serves a single run.
      if (at == npos) return std::move(scan_);
    }
    // Reaching the end is not enough: an element still open means that the packet was cut.
    scan_.readable = open_.empty();
    return std::move(scan_);
  }

 private:
  bool at_text(std::size_t at, std::string_view start) const {
    return text_.substr(at, start.size()) == start;
  }

  // What follows the '<' at at; npos when it cannot be read.
  std::size_t markup(std::size_t at) {
    // The search starts behind the opening, so its own dashes cannot close the comment. Comments
    // and CDATA are tested before the plain "<!", which would end at the first '>' inside them.
    if (at_text(at, "<!--")) return after(text_.find("-->", at + 4), 3);
    if (at_text(at, "<![CDATA[")) {
      std::size_t end = text_.find("]]>", at + 9);
      // CDATA is ordinary text to a reader, so a value stored in it has to be found too.
      if (end != npos) character_data(at + 9, end);
      return after(end, 3);
    }
    if (at_text(at, "<?")) return after(text_.find("?>", at + 2), 2);
    if (at_text(at, "<!")) return after(text_.find('>', at + 2), 1);
    if (at_text(at, "</")) return end_tag(at);
    return start_tag(at);
  }

  static std::size_t after(std::size_t found, std::size_t length) {
    return found == npos ? npos : found + length;
  }

  std::size_t name_end(std::size_t at) const {
    while (at < text_.size() && is_name_char(text_[at])) ++at;
    return at;
  }
  std::size_t skip_spaces(std::size_t at) const {
    while (at < text_.size() && is_space(text_[at])) ++at;
    return at;
  }

  // name="value" or name='value', spaces allowed around '='; npos when cut or bad.
  std::size_t attribute(std::size_t at) {
    std::size_t after_name = name_end(at);
    if (after_name == at) return npos;
    std::size_t equals = skip_spaces(after_name);
    if (equals >= text_.size() || text_[equals] != '=') return npos;
    std::size_t quote = skip_spaces(equals + 1);
    if (quote >= text_.size() || (text_[quote] != '"' && text_[quote] != '\'')) return npos;
    std::size_t close = text_.find(text_[quote], quote + 1);
    // A '<' is not allowed in an attribute value. Refusing it keeps a lost quote from swallowing
    // the tags that follow.
    if (close == npos || text_.substr(quote, close - quote).find('<') != npos) return npos;
    attributes_.push_back({at, close + 1, text_.substr(at, after_name - at), quote + 1, close});
    return close + 1;
  }

  std::size_t start_tag(std::size_t at) {
    std::size_t after_name = name_end(at + 1);
    if (after_name == at + 1) return npos;
    // The list is shared by all tags and holds only the current tag's attributes.
    attributes_.clear();
    std::size_t next = after_name;
    while (true) {
      next = skip_spaces(next);
      if (next >= text_.size()) return npos;
      if (text_[next] == '>' || at_text(next, "/>")) break;
      next = attribute(next);
      if (next == npos) return npos;
    }
    bool empty = text_[next] == '/';
    std::size_t end = next + (empty ? 2 : 1);
    // Namespaces are bound before any name is resolved, because a tag may use a prefix ahead of
    // the xmlns attribute that declares it.
    Element element{text_.substr(at + 1, after_name - at - 1), at, bind_namespaces(), false,
                    Value::None, Value::None};
    open_element(&element);
    if (!empty) {
      open_.push_back(element);
      return end;
    }
    // A self-closing element skips open_ but is opened and closed all the same, which keeps the
    // other stacks level and blanks it if it holds a position.
    close_element(element, end);
    return end;
  }

  std::size_t end_tag(std::size_t at) {
    std::size_t after_name = name_end(at + 2);
    std::size_t close = skip_spaces(after_name);
    if (close >= text_.size() || text_[close] != '>') return npos;
    // The names are compared as written, prefix included; a mismatch makes the packet unreadable
    // instead of guessing which element ends.
    if (open_.empty() || open_.back().name != text_.substr(at + 2, after_name - at - 2))
      return npos;
    Element element = open_.back();
    open_.pop_back();
    // The end passed on lies behind the closing tag, so a position element is blanked from its '<'
    // to its last '>'.
    close_element(element, close + 1);
    return close + 1;
  }

  std::size_t bind_namespaces() {
    std::size_t count = 0;
    for (const Attribute& a : attributes_) {
      std::string_view prefix;
      if (a.name == "xmlns")
        prefix = "";
      else if (a.name.substr(0, 6) == "xmlns:")
        prefix = a.name.substr(6);
      else
        continue;
      // Each prefix has its own stack, so an inner declaration hides an outer one until its
      // element closes.
      bound_[prefix].push_back(text_.substr(a.value_start, a.value_end - a.value_start));
      prefixes_.push_back(prefix);
      ++count;
    }
    return count;
  }

  Name resolve(std::string_view qualified, bool attribute) const {
    std::size_t colon = qualified.find(':');
    // By the XML namespace rules the default namespace applies to elements but not to attributes.
    if (colon == npos && attribute) return {npos_view, qualified};  // in no namespace
    std::string_view prefix = colon == npos ? std::string_view() : qualified.substr(0, colon);
    std::string_view local = colon == npos ? qualified : qualified.substr(colon + 1);
    if (prefix == "xml") return {kXmlNamespace, local};
    auto found = bound_.find(prefix);
    // A prefix whose bindings have all been closed keeps an empty stack in the map, so it has to
    // be tested before back().
    if (found != bound_.end() && !found->second.empty()) return {found->second.back(), local};
    for (const ConventionalPrefix& conventional : kConventionalPrefixes)
      if (prefix == conventional.prefix) return {conventional.uri, local};
    return {npos_view, local};
  }

  void open_element(Element* element) {
    Name name = resolve(element->name, false);
    element->position = job_.strip_gps && name.is_position();
    element->property = name.value();
    // Read before this element's own property is pushed, so it names the property around the
    // element.
    Value enclosing = properties_.empty() ? Value::None : properties_.back();
    bool is_value = name.is(kRdfNamespace, "value");
    // For an Orientation element that wraps its number in rdf:value, the rdf:value takes
    // Orientation from the enclosing property. Other elements in between get None, so their text
    // is not mistaken for the value.
    element->text = element->property != Value::None ? element->property
                    : is_value                       ? enclosing
                                                     : Value::None;
    if (element->property != Value::None) properties_.push_back(element->property);
    for (const Attribute& a : attributes_) {
      Name attribute = resolve(a.name, true);
      if (job_.strip_gps && attribute.is_position()) blank(a.start, a.end);
      Value value = attribute.value();
      // An rdf:value attribute belongs to the property element that carries it, or else to the
      // property around it.
      if (value == Value::None && attribute.is(kRdfNamespace, "value"))
        value = element->property != Value::None ? element->property : enclosing;
      if (value != Value::None) property_value(value, a.value_start, a.value_end);
    }
    // Pushed even when it is None, as close_element pops one entry for each element.
    texts_.push_back(element->text);
  }

  void close_element(const Element& element, std::size_t end) {
    if (element.position) blank(element.start, end);
    if (element.property != Value::None) properties_.pop_back();
    texts_.pop_back();
    for (std::size_t i = 0; i < element.bindings; ++i) {
      // Prefixes come off in the reverse of the order bound, so each pop removes this element's
      // binding and uncovers the outer one.
      bound_[prefixes_.back()].pop_back();
      prefixes_.pop_back();
    }
  }

  // Text directly inside a value property or its rdf:value is that value.
  void character_data(std::size_t start, std::size_t end) {
    if (texts_.empty() || texts_.back() == Value::None) return;
    // Line breaks and indentation between nested tags are no value; only text with some other
    // character counts.
    for (std::size_t at = start; at < end; ++at)
      if (!is_space(text_[at])) {
        property_value(texts_.back(), start, end);
        return;
      }
  }

  void property_value(Value value, std::size_t start, std::size_t end) {
    std::size_t first = skip_spaces(start), last = end;
    while (last > first && is_space(text_[last - 1])) --last;
    // An empty value is left alone, so no number is written where there was none.
    if (first == last) return;
    if (value == Value::Orientation) {
      int number = 0;
      // Anything but a digit gives 9, which ends the loop and fails the range test below. "6"
      // gives 6 and "06" too, while "12" stops at 12; the loop's bound also keeps long digit
      // strings from overflowing.
      for (std::size_t at = first; at < last && number <= 8; ++at)
        number = text_[at] >= '0' && text_[at] <= '9' ? number * 10 + (text_[at] - '0') : 9;
      // The first orientation in range wins, but each one found is set to 1 on request, even when
      // its old value was out of range.
      if (scan_.orientation == 0 && number >= 1 && number <= 8) scan_.orientation = number;
      if (job_.reset_orientation) scan_.changes.push_back({start, end, true, 1});
    } else if (job_.set_size) {
      // The range keeps the spaces around the old number, which gives a longer one some room
      // before any padding is needed.
      scan_.changes.push_back({start, end, true, value == Value::Width ? job_.width : job_.height});
    }
  }

  void blank(std::size_t start, std::size_t end) {
    // Recorded like a number change but with the flag false, which the editing side turns into
    // spaces over the whole range.
    scan_.changes.push_back({start, end, false, 0});
  }

  std::string_view text_;
  XmpScanJob job_;
  XmpScan scan_;
  std::vector<Element> open_;
  std::vector<Value> texts_;       // per open element: what its text is the value of
  std::vector<Value> properties_;  // the value properties open, innermost last
  std::vector<Attribute> attributes_;
  std::unordered_map<std::string_view, std::vector<std::string_view>> bound_;
  std::vector<std::string_view> prefixes_;  // in the order bound
};

}  // namespace

// The result holds offsets and numbers, counted in chars of text; for a narrowed packet these are
// its code units.
XmpScan scan_xmp(std::string_view text, const XmpScanJob& job) {
  return Scanner(text, job).run();
}
