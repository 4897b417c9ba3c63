// One pass over the text of an XMP packet (seen one code unit to a character) that
// finds the properties the transformer reads and edits, matched by namespace URI
// and local name whatever prefix the packet binds (a prefix it never binds names
// its conventional namespace, as readers take it): GPS positions, wherever their
// namespaces put them, tiff:Orientation and the pixel sizes (exif:PixelXDimension,
// tiff:ImageWidth and theirs) as an attribute, as text, CDATA or an rdf:value. The pass is linear in the text whatever its nesting, and tells
// whether the markup could be read to its end.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// A change to the text: [start, end) becomes spaces, or number and spaces (a
// number longer than the text needs more room).
struct XmpChange {
  std::size_t start, end;
  bool is_number;
  unsigned long number;
};

struct XmpScan {
  bool readable = false;    // every tag closed, in order, and nothing cut
  int orientation = 0;      // the first tiff:Orientation of 1 to 8; 0: none
  std::vector<XmpChange> changes;  // the edits asked for
};

// What a scan is to change.
struct XmpScanJob {
  bool strip_gps = false;          // every GPS property blanked
  bool reset_orientation = false;  // every tiff:Orientation made 1
  bool set_size = false;           // the pixel sizes of the image made width x height
  unsigned long width = 0, height = 0;
};

// Scans text for job.
XmpScan scan_xmp(std::string_view text, const XmpScanJob& job);
