// Temporary: stands in for the BMP and Targa readers until they land, so that the
// programs link. Each refuses its input. Remove once bmp.cpp and targa.cpp exist.
#include "compressor/image_source.h"
#include "frontend/addon_messages.h"

#if !__has_include("bmp.cpp")
ImageSource* open_bmp_source(j_compress_ptr cinfo) {
  raise_addon_error(reinterpret_cast<j_common_ptr>(cinfo), BmpSignatureMissing);
}
#endif

#if !__has_include("targa.cpp")
ImageSource* open_targa_source(j_compress_ptr cinfo) {
  raise_addon_error(reinterpret_cast<j_common_ptr>(cinfo), TargaInvalid);
}
#endif
