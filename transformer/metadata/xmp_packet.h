// Property edits in an XMP packet (an APP1 marker whose data start with the XMP
// namespace), made in place without changing its length, so that the packet and
// its marker stay well formed.
#pragma once

#include <cstddef>

#include "codec/jpeg.h"

// True for an APP1 marker whose data start "http://ns.adobe.com/xap/1.0/\0".
bool is_xmp_marker(const jpeg_marker_struct& marker);

// Every tiff:Orientation property in [data, data + length), as an attribute or
// as an element with plain text, becomes 1, padded with spaces to its old length.
void reset_xmp_orientation(JOCTET* data, std::size_t length);

// Every exif:GPS... property in [data, data + length), attribute or element,
// becomes as many spaces.
void blank_xmp_gps(JOCTET* data, std::size_t length);
