// A compression destination that throws the compressed bytes away, for targets
// where only what goes into the compressor matters.
#pragma once

#include "codec/jpeg.h"

struct DiscardDestination {
  jpeg_destination_mgr pub;  // first: the library sees only this
  JOCTET buffer[4096];
};

inline void reset_discard_destination(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<DiscardDestination*>(cinfo->dest);
  destination->pub.next_output_byte = destination->buffer;
  destination->pub.free_in_buffer = sizeof destination->buffer;
}

inline boolean discard_buffer(j_compress_ptr cinfo) {
  reset_discard_destination(cinfo);
  return TRUE;
}

inline void end_discard_destination(j_compress_ptr) {}

inline void install_discard_destination(j_compress_ptr cinfo, DiscardDestination* destination) {
  destination->pub.init_destination = reset_discard_destination;
  destination->pub.empty_output_buffer = discard_buffer;
  destination->pub.term_destination = end_discard_destination;
  cinfo->dest = &destination->pub;
}
