// Stand-ins for the BMP, Targa and GIF writers until they are written: choosing one of
// those formats ends the run with a clear message instead of a link error.
#include "decompressor/image_sink.h"
#include "frontend/addon_messages.h"

namespace {

[[noreturn]] ImageSink* refuse_format(j_decompress_ptr cinfo) {
  raise_addon_error(reinterpret_cast<j_common_ptr>(cinfo), OutputFormatUnsupported);
}

}  // namespace

ImageSink* create_bmp_sink(j_decompress_ptr cinfo, bool) { return refuse_format(cinfo); }
ImageSink* create_gif_sink(j_decompress_ptr cinfo) { return refuse_format(cinfo); }
ImageSink* create_targa_sink(j_decompress_ptr cinfo) { return refuse_format(cinfo); }
