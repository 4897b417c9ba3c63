/*
 * Reads COM and APP12 markers straight from the data source while the library parses the header.
 * The data is consumed whether or not it is listed, because the library resumes at the byte after
 * the marker.
 */
#include "decompressor/marker_listing.h"

#include <cstdio>
#include <string>

#include "frontend/printable_text.h"

namespace decompressor {

unsigned next_marker_byte(j_decompress_ptr cinfo) {
  jpeg_source_mgr* source = cinfo->src;
  // The buffer may run dry in the middle of a marker, so each byte checks and refills it.
  if (source->bytes_in_buffer == 0 && !(*source->fill_input_buffer)(cinfo)) {
    ERREXIT(cinfo, JERR_CANT_SUSPEND);
  }
  source->bytes_in_buffer--;
  return GETJOCTET(*source->next_input_byte++);
}

namespace {

// CR, LF and CR LF each end one line; every other byte as the console shows outside
// text.
void append_listed_byte(std::string& text, unsigned byte, unsigned previous) {
  if (byte == '\r') {
    text += '\n';
  } else if (byte == '\n') {
    // The CR before this LF has already ended the line.
    if (previous != '\r') text += '\n';
  } else {
    append_escaped_byte(text, static_cast<unsigned char>(byte));
  }
}

}  // namespace

boolean list_marker_text(j_decompress_ptr cinfo) { return list_marker_text_on(cinfo, stderr); }

boolean list_marker_text_on(j_decompress_ptr cinfo, std::FILE* stream) {
  bool listing = cinfo->err->trace_level >= 1;
  long length = static_cast<long>(next_marker_byte(cinfo)) << 8;
  length += next_marker_byte(cinfo);
  // The stored length counts its own two bytes: 00 07 means five bytes of text.
  length -= 2;
  if (listing) {
    if (cinfo->unread_marker == JPEG_COM) {
      std::fprintf(stream, "Comment, length %ld:\n", length);
    } else {
      std::fprintf(stream, "APP%d, length %ld:\n", cinfo->unread_marker - JPEG_APP0, length);
    }
  }
  std::string text;
  unsigned previous = 0;
  for (long i = 0; i < length; ++i) {
    unsigned byte = next_marker_byte(cinfo);
    if (listing) append_listed_byte(text, byte, previous);
    previous = byte;
  }
  if (listing) {
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stream);
  }
  return TRUE;
}

}  // namespace decompressor
