// Copies of two of the codec library's private records, which its headers do not
// export: the memory back end reads them, so they must match the library in use
// (tests/frontend/library_layout_test.cpp checks them against it).
#pragma once

#include <cstdio>

#include "codec/jpeg.h"

// The library's backing-store record. It embeds one in each virtual array and calls
// the three operations through it, so this layout must not change.
struct BackingStoreInfo {
  void (*read_backing_store)(j_common_ptr cinfo, BackingStoreInfo* info, void* buffer_address,
                             long file_offset, long byte_count);
  void (*write_backing_store)(j_common_ptr cinfo, BackingStoreInfo* info, void* buffer_address,
                              long file_offset, long byte_count);
  void (*close_backing_store)(j_common_ptr cinfo, BackingStoreInfo* info);
  FILE* temp_file;
  // Only the back end reads this slot. An anonymous file has no name to keep, so it
  // holds the bytes of one row of the array instead.
  union {
    char temp_name[64];
    long row_bytes;
  };
};

static_assert(sizeof(BackingStoreInfo) == 4 * sizeof(void*) + 64,
              "three operations, the file and its name, without padding");

// The head of the library's control block for a virtual array, the same for sample
// and block arrays; the backing-store record is its last member.
struct VirtualArrayControl {
  unsigned char** mem_buffer;  // the rows in memory (sample or block rows)
  JDIMENSION rows_in_array;
  JDIMENSION width;  // samples or blocks per row
  JDIMENSION maxaccess;
  JDIMENSION rows_in_mem;
  JDIMENSION rowsperchunk;
  JDIMENSION cur_start_row;  // array row held in mem_buffer[0]
  JDIMENSION first_undef_row;
  boolean pre_zero;
  boolean dirty;
  boolean b_s_open;
  void* next;
  BackingStoreInfo b_s_info;
};
