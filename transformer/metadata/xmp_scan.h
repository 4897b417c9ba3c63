// One pass over the text of an XMP packet (seen one code unit to a character) that
// finds the properties the transformer reads and edits, matched by namespace URI
// and local name whatever prefix the packet binds: GPS positions, wherever their
// namespaces put them, and tiff:Orientation as an attribute, as text, CDATA or an
// rdf:value. The pass is linear in the text whatever its nesting, and tells
// whether the markup could be read to its end.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// A change to the text: [start, end) becomes spaces, or with one, "1" and spaces.
struct XmpChange {
  std::size_t start, end;
  bool one;
};

struct XmpScan {
  bool readable = false;    // every tag closed, in order, and nothing cut
  int orientation = 0;      // the first tiff:Orientation of 1 to 8; 0: none
  std::vector<XmpChange> changes;  // the edits asked for
};

// Scans text; with strip_gps the changes blank every GPS property, with
// reset_orientation they make every tiff:Orientation 1.
XmpScan scan_xmp(std::string_view text, bool strip_gps, bool reset_orientation);
