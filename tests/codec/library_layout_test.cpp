// What this project takes from the codec library beyond its public interface, checked
// against the library it is built with: the virtual-array control block that the
// memory back end reads through its own copy (codec/virtual_array_layout.h).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "codec/jpeg.h"
#include "codec/virtual_array_layout.h"
#include "tests/codec/virtual_arrays.h"

namespace {

using namespace virtual_arrays;

constexpr char kControlBlockMismatch[] =
    "the library's virtual-array control block no longer matches "
    "codec/virtual_array_layout.h: the memory back end would misread it";

// One case for each kind; each requests two arrays several times the memory limit,
// as high as a whole number of strips.
constexpr ArrayCase kCases[] = {
    {"sample arrays", Kind::Samples, 3001, 296, 8},
    {"block arrays", Kind::Blocks, 100, 200, 4},
};

constexpr long kLimit = 200'000;

const VirtualArrayControl* control_block(const VirtualArray& array) {
  if (array.samples != nullptr) return reinterpret_cast<const VirtualArrayControl*>(array.samples);
  return reinterpret_cast<const VirtualArrayControl*>(array.blocks);
}

// The address of the library's row pointers for a strip.
unsigned char** row_pointers(const Strip& strip) {
  if (strip.samples != nullptr) return reinterpret_cast<unsigned char**>(strip.samples);
  return reinterpret_cast<unsigned char**>(strip.blocks);
}

long file_bytes(std::FILE* file) {
  struct stat info {};
  return file != nullptr && ::fstat(fileno(file), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// Reads every field the back end relies on while the library requests, realizes and
// fills the arrays under the limit. Only plain values live here: the library's error
// exit may jump out of this frame.
void check_control_blocks(j_common_ptr cinfo, const ArrayCase& c) {
  VirtualArray filled = request_array(cinfo, c, TRUE);
  const VirtualArrayControl* first = control_block(filled);
  const VirtualArrayControl* second = control_block(request_array(cinfo, c, FALSE));
  for (const VirtualArrayControl* array : {first, second}) {
    EXPECT_EQ(array->rows_in_array, c.height);
    EXPECT_EQ(array->width, c.width);
    EXPECT_EQ(array->maxaccess, c.rows_per_access);
    EXPECT_EQ(array->mem_buffer, nullptr);
    EXPECT_FALSE(array->b_s_open);
  }
  EXPECT_TRUE(first->pre_zero);
  EXPECT_FALSE(second->pre_zero);
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(second->next, first);  // the library keeps its arrays in a list, newest first

  cinfo->mem->realize_virt_arrays(cinfo);
  EXPECT_NE(first->mem_buffer, nullptr);
  EXPECT_GE(first->rows_in_mem, c.rows_per_access);
  EXPECT_LT(first->rows_in_mem, c.height);  // so the array goes to the backing store
  EXPECT_GT(first->rowsperchunk, 0u);
  EXPECT_LE(first->rowsperchunk, first->rows_in_mem);
  EXPECT_EQ(first->cur_start_row, 0u);
  EXPECT_EQ(first->first_undef_row, 0u);
  EXPECT_FALSE(first->dirty);
  EXPECT_TRUE(first->b_s_open);
  EXPECT_NE(first->b_s_info.temp_file, nullptr);
  EXPECT_EQ(first->b_s_info.row_bytes, c.row_bytes());
  EXPECT_NE(first->b_s_info.write_backing_store, nullptr);
  EXPECT_NE(first->b_s_info.read_backing_store, nullptr);
  EXPECT_NE(first->b_s_info.close_backing_store, nullptr);

  for (JDIMENSION start = 0; start < c.height; start += c.rows_per_access) {
    Strip strip = access_strip(cinfo, filled, c, start, true);
    unsigned char** rows = row_pointers(strip);
    JDIMENSION end = start + c.rows_per_access;
    JDIMENSION window = first->cur_start_row;
    bool as_read = window <= start && end <= window + first->rows_in_mem &&
                   rows == first->mem_buffer + (start - window) && first->first_undef_row == end &&
                   first->dirty;
    if (!as_read) {
      ADD_FAILURE() << "rows " << start << " to " << end - 1 << " came from "
                    << static_cast<void*>(rows) << ", the block says "
                    << static_cast<void*>(first->mem_buffer + (start - window)) << " (window from row "
                    << window << ", " << first->rows_in_mem << " rows in memory, first undefined row "
                    << first->first_undef_row << ", dirty " << first->dirty << ")";
      return;
    }
    std::memset(strip.row(0), 0x5A, c.row_bytes());
  }
  // The window moved on, so the library wrote the rows before it through the
  // operations that the back end put into the record.
  EXPECT_GT(first->cur_start_row, 0u);
  EXPECT_GE(file_bytes(first->b_s_info.temp_file), first->cur_start_row * c.row_bytes());
}

TEST(LibraryLayout, VirtualArrayControlBlockIsTheOneTheLibraryUses) {
  SCOPED_TRACE(kControlBlockMismatch);
  for (const ArrayCase& c : kCases) {
    SCOPED_TRACE(c.name);
    jpeg_compress_struct cinfo;
    EscapingErrors jerr;
    j_common_ptr common = create_limited(&cinfo, &jerr, kLimit);
    if (setjmp(jerr.escape) == 0) {
      check_control_blocks(common, c);
    } else {
      ADD_FAILURE() << "the library raised: " << jerr.message;
    }
    jpeg_destroy_compress(&cinfo);
  }
}

}  // namespace
