// The codec library's headers, in the order they need (jpeglib.h uses FILE).
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

// The part of a codec object that its memory and error managers take.
inline j_common_ptr common_of(j_compress_ptr cinfo) {
  return reinterpret_cast<j_common_ptr>(cinfo);
}
inline j_common_ptr common_of(j_decompress_ptr cinfo) {
  return reinterpret_cast<j_common_ptr>(cinfo);
}
