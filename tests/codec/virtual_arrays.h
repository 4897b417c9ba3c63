// Virtual arrays of either kind requested from the codec library's memory manager,
// for the tests of the memory back end and of the library layout it relies on.
#pragma once

#include "codec/jpeg.h"
#include "tests/support/escaping_errors.h"

namespace virtual_arrays {

enum class Kind { Samples, Blocks };

// An array accessed in strips of rows_per_access rows.
struct ArrayCase {
  const char* name;
  Kind kind;
  JDIMENSION width;  // samples or blocks per row
  JDIMENSION height;
  JDIMENSION rows_per_access;

  long row_bytes() const {
    return static_cast<long>(width) * (kind == Kind::Samples ? sizeof(JSAMPLE) : sizeof(JBLOCK));
  }
  long bytes() const { return row_bytes() * height; }
};

// Creates cinfo with its fatal errors escaping through jerr and the memory limit set
// (0: none); the caller sets jerr->escape and destroys cinfo.
inline j_common_ptr create_limited(jpeg_compress_struct* cinfo, EscapingErrors* jerr,
                                   long limit) {
  cinfo->err = escaping_errors(jerr);
  jpeg_create_compress(cinfo);
  cinfo->mem->max_memory_to_use = limit;
  return reinterpret_cast<j_common_ptr>(cinfo);
}

// One strip of either kind of array, seen as rows of bytes.
struct Strip {
  JSAMPARRAY samples;
  JBLOCKARRAY blocks;
  unsigned char* row(JDIMENSION i) const {
    return samples != nullptr ? samples[i] : reinterpret_cast<unsigned char*>(blocks[i]);
  }
};

struct VirtualArray {
  jvirt_sarray_ptr samples;
  jvirt_barray_ptr blocks;
};

inline VirtualArray request_array(j_common_ptr cinfo, const ArrayCase& c,
                                  boolean pre_zero = FALSE) {
  jpeg_memory_mgr* mem = cinfo->mem;
  if (c.kind == Kind::Samples)
    return {mem->request_virt_sarray(cinfo, JPOOL_IMAGE, pre_zero, c.width, c.height,
                                     c.rows_per_access),
            nullptr};
  return {nullptr, mem->request_virt_barray(cinfo, JPOOL_IMAGE, pre_zero, c.width, c.height,
                                            c.rows_per_access)};
}

inline Strip access_strip(j_common_ptr cinfo, const VirtualArray& array, const ArrayCase& c,
                          JDIMENSION start, bool writable) {
  jpeg_memory_mgr* mem = cinfo->mem;
  boolean w = writable ? TRUE : FALSE;
  if (array.samples != nullptr)
    return {mem->access_virt_sarray(cinfo, array.samples, start, c.rows_per_access, w), nullptr};
  return {nullptr, mem->access_virt_barray(cinfo, array.blocks, start, c.rows_per_access, w)};
}

}  // namespace virtual_arrays
