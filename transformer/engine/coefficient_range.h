// What the library's fixed Huffman tables can code: a damaged source can decode to
// coefficients no table holds a code for. The library's sequential encoder with its
// standard tables would write such a block as nonsense; its optimizing pass and its
// progressive encoder refuse it.
#pragma once

#include "codec/jpeg.h"

// Refuses, with the library's "DCT coefficient out of range", destination arrays
// (read through source's memory manager) holding a DC value beyond -1024..1023 or an
// AC value beyond -1023..1023, when destination codes sequentially with standard
// tables; any other coding checks its coefficients itself.
void refuse_uncodable_coefficients(j_decompress_ptr source, j_compress_ptr destination,
                                   jvirt_barray_ptr* arrays);
