// Temporary: stands in for the Targa reader until it lands, so that the programs
// link. It refuses its input. Remove once targa.cpp exists.
#include "compressor/image_source.h"
#include "frontend/addon_messages.h"

#if !__has_include("targa.cpp")
ImageSource* open_targa_source(j_compress_ptr cinfo) {
  raise_addon_error(reinterpret_cast<j_common_ptr>(cinfo), TargaInvalid);
}
#endif
