// What this project takes from the codec library beyond its public interface, checked
// against the library it is built with: the virtual-array control block that the
// memory back end reads through its own copy (frontend/virtual_array_layout.h), and
// the internal routines of jpegint.h that the transform engine calls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstring>

#include "frontend/jpeg.h"
#include "frontend/virtual_array_layout.h"

extern "C" {
#include <jpegint.h>
}

namespace {

constexpr char kControlBlockMismatch[] =
    "the library's virtual-array control block no longer matches "
    "frontend/virtual_array_layout.h: the memory back end would misread it";

struct TrappingErrorManager {
  jpeg_error_mgr pub;  // first: the library sees only this
  std::jmp_buf escape;
};

void trap_error(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<TrappingErrorManager*>(cinfo->err)->escape, 1);
}

enum class Kind { Samples, Blocks };

// Two arrays of one kind, each several times the memory limit; the height is whole
// strips of maxaccess rows.
struct ArrayCase {
  const char* name;
  Kind kind;
  JDIMENSION width;  // samples or blocks per row
  JDIMENSION height;
  JDIMENSION maxaccess;

  long row_bytes() const {
    return static_cast<long>(width) * (kind == Kind::Samples ? sizeof(JSAMPLE) : sizeof(JBLOCK));
  }
};

constexpr long kLimit = 200'000;

constexpr ArrayCase kCases[] = {
    {"sample arrays", Kind::Samples, 3001, 296, 8},
    {"block arrays", Kind::Blocks, 100, 200, 4},
};

const VirtualArrayControl* request(j_common_ptr cinfo, const ArrayCase& c, boolean pre_zero) {
  jpeg_memory_mgr* mem = cinfo->mem;
  if (c.kind == Kind::Samples)
    return reinterpret_cast<const VirtualArrayControl*>(mem->request_virt_sarray(
        cinfo, JPOOL_IMAGE, pre_zero, c.width, c.height, c.maxaccess));
  return reinterpret_cast<const VirtualArrayControl*>(
      mem->request_virt_barray(cinfo, JPOOL_IMAGE, pre_zero, c.width, c.height, c.maxaccess));
}

// The library's row pointers for rows start.. of the array, writable.
unsigned char** access(j_common_ptr cinfo, const VirtualArrayControl* array, const ArrayCase& c,
                       JDIMENSION start) {
  jpeg_memory_mgr* mem = cinfo->mem;
  if (c.kind == Kind::Samples) {
    auto* samples = reinterpret_cast<jvirt_sarray_ptr>(const_cast<VirtualArrayControl*>(array));
    return reinterpret_cast<unsigned char**>(
        mem->access_virt_sarray(cinfo, samples, start, c.maxaccess, TRUE));
  }
  auto* blocks = reinterpret_cast<jvirt_barray_ptr>(const_cast<VirtualArrayControl*>(array));
  return reinterpret_cast<unsigned char**>(
      mem->access_virt_barray(cinfo, blocks, start, c.maxaccess, TRUE));
}

long file_bytes(std::FILE* file) {
  struct stat info {};
  return file != nullptr && ::fstat(fileno(file), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// Reads every field the back end relies on while the library requests, realizes and
// fills the arrays under the limit. Only plain values live here: the library's error
// exit may jump out of this frame.
void check_control_blocks(j_common_ptr cinfo, const ArrayCase& c) {
  const VirtualArrayControl* first = request(cinfo, c, TRUE);
  const VirtualArrayControl* second = request(cinfo, c, FALSE);
  for (const VirtualArrayControl* array : {first, second}) {
    EXPECT_EQ(array->rows_in_array, c.height);
    EXPECT_EQ(array->width, c.width);
    EXPECT_EQ(array->maxaccess, c.maxaccess);
    EXPECT_EQ(array->mem_buffer, nullptr);
    EXPECT_FALSE(array->b_s_open);
  }
  EXPECT_TRUE(first->pre_zero);
  EXPECT_FALSE(second->pre_zero);
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(second->next, first);  // the library keeps its arrays in a list, newest first

  cinfo->mem->realize_virt_arrays(cinfo);
  EXPECT_NE(first->mem_buffer, nullptr);
  EXPECT_GE(first->rows_in_mem, c.maxaccess);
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

  for (JDIMENSION start = 0; start < c.height; start += c.maxaccess) {
    unsigned char** rows = access(cinfo, first, c, start);
    JDIMENSION window = first->cur_start_row;
    bool as_read = window <= start && start + c.maxaccess <= window + first->rows_in_mem &&
                   rows == first->mem_buffer + (start - window) &&
                   first->first_undef_row == start + c.maxaccess && first->dirty;
    if (!as_read) {
      ADD_FAILURE() << "rows " << start << " to " << start + c.maxaccess - 1 << " came from "
                    << static_cast<void*>(rows) << ", the block says "
                    << static_cast<void*>(first->mem_buffer + (start - window)) << " (window from row "
                    << window << ", " << first->rows_in_mem << " rows in memory, first undefined row "
                    << first->first_undef_row << ", dirty " << first->dirty << ")";
      return;
    }
    std::memset(rows[0], 0x5A, c.row_bytes());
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
    TrappingErrorManager jerr;
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = trap_error;
    jpeg_create_compress(&cinfo);
    j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
    cinfo.mem->max_memory_to_use = kLimit;
    if (setjmp(jerr.escape) == 0) {
      check_control_blocks(common, c);
    } else {
      char message[JMSG_LENGTH_MAX];
      jerr.pub.format_message(common, message);
      ADD_FAILURE() << "the library raised: " << message;
    }
    jpeg_destroy_compress(&cinfo);
  }
}

// The engine rounds its workspaces up to whole sampling groups with jround_up.
TEST(LibraryLayout, RoundUpGivesTheNextMultiple) {
  struct Case {
    long value, multiple, rounded;
  };
  constexpr Case kRoundings[] = {{0, 2, 0}, {1, 2, 2}, {2, 2, 2}, {7, 1, 7}, {17, 2, 18}, {9, 4, 12}};
  for (const Case& r : kRoundings)
    EXPECT_EQ(jround_up(r.value, r.multiple), r.rounded) << r.value << " to a multiple of " << r.multiple;
}

// The engine copies rows of coefficient blocks with jcopy_block_row.
TEST(LibraryLayout, BlockRowCopyCopiesExactlyTheBlocksAskedFor) {
  JBLOCK source[3];
  JBLOCK target[4];
  for (int b = 0; b < 3; b++)
    for (int k = 0; k < DCTSIZE2; k++) source[b][k] = static_cast<JCOEF>(b * 100 + k - 32);
  std::memset(target, 0x77, sizeof target);
  JBLOCK untouched;
  std::memcpy(untouched, target[3], sizeof untouched);
  jcopy_block_row(source, target, 3);
  EXPECT_EQ(std::memcmp(target, source, sizeof source), 0);
  EXPECT_EQ(std::memcmp(target[3], untouched, sizeof untouched), 0);
}

}  // namespace
