// The codec library's system-dependent memory back end: heap memory for its pools,
// a default memory limit from the machine's memory and, beyond the limit, virtual
// arrays kept in anonymous temporary files.
// The packaged library has no backing store; it calls these routines through its
// dynamic symbol table, so the definitions linked into each program replace its own.
#include "codec/jpeg.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "codec/virtual_array_layout.h"

namespace {

using RangeTransfer = bool (*)(std::FILE* file, unsigned char* buffer, long file_offset,
                             long byte_count);

VirtualArrayControl* owner_of(BackingStoreInfo* info) {
  return reinterpret_cast<VirtualArrayControl*>(reinterpret_cast<char*>(info) -
                                                offsetof(VirtualArrayControl, b_s_info));
}

// The bytes of one row of the array that owns info, told apart by the size the
// library asks for; 0 when its control block is not laid out as expected.
long owner_row_bytes(BackingStoreInfo* info, long total_bytes_needed) {
  const VirtualArrayControl* owner = owner_of(info);
  for (long element_bytes : {long{sizeof(JSAMPLE)}, long{sizeof(JBLOCK)}}) {
    long row_bytes = static_cast<long>(owner->width) * element_bytes;
    if (row_bytes > 0 && row_bytes * owner->rows_in_array == total_bytes_needed) return row_bytes;
  }
  return 0;
}

// The library pads every row in memory to an alignment boundary, yet describes a
// transfer as packed rows from the first row's address; taken literally that would
// lose the tail of each chunk of padded rows. So the rows come from the owning
// array's row pointers, one call for each run of rows that lie end to end. False
// when the transfer does not match those rows or the file fails.
bool transfer_rows(BackingStoreInfo* info, void* buffer_address, long file_offset,
                   long byte_count, RangeTransfer transfer) {
  const VirtualArrayControl* owner = owner_of(info);
  long row_bytes = info->row_bytes;
  if (file_offset % row_bytes != 0 || byte_count % row_bytes != 0) return false;
  long first = file_offset / row_bytes - owner->cur_start_row;
  long count = byte_count / row_bytes;
  if (first < 0 || first + count > owner->rows_in_mem || owner->mem_buffer[first] != buffer_address)
    return false;
  unsigned char** rows = owner->mem_buffer + first;
  for (long done = 0; done < count;) {
    long run = 1;
    while (done + run < count && rows[done + run] == rows[done + run - 1] + row_bytes) run++;
    if (!transfer(info->temp_file, rows[done], file_offset + done * row_bytes,
                  run * row_bytes))
      return false;
    done += run;
  }
  return true;
}

void read_backing_store(j_common_ptr cinfo, BackingStoreInfo* info, void* buffer_address,
                        long file_offset, long byte_count) {
  if (byte_count > 0 && !transfer_rows(info, buffer_address, file_offset, byte_count, read_at))
    ERREXIT(cinfo, JERR_TFILE_READ);
}

void write_backing_store(j_common_ptr cinfo, BackingStoreInfo* info, void* buffer_address,
                         long file_offset, long byte_count) {
  if (byte_count > 0 && !transfer_rows(info, buffer_address, file_offset, byte_count, write_at))
    ERREXIT(cinfo, JERR_TFILE_WRITE);
}

// The file has no name, so closing it is all the clean-up there is; a failing close
// of a file that is thrown away loses nothing.
void close_backing_store(j_common_ptr, BackingStoreInfo* info) {
  std::fclose(info->temp_file);
  info->temp_file = nullptr;
}

// Ends through error_exit with the folder that refused the file. (The library's own
// string-parameter macro leaves no NUL when the text fills the slot.)
[[noreturn]] void fail_to_create(j_common_ptr cinfo, const char* folder) {
  std::snprintf(cinfo->err->msg_parm.s, JMSG_STR_PARM_MAX, "%s", folder);
  cinfo->err->msg_code = JERR_TFILE_CREATE;
  (*cinfo->err->error_exit)(cinfo);
  std::abort();  // error_exit must not return
}

}  // namespace

extern "C" {

void* jpeg_get_small(j_common_ptr, size_t sizeofobject) { return std::malloc(sizeofobject); }

void jpeg_free_small(j_common_ptr, void* object, size_t) { std::free(object); }

void* jpeg_get_large(j_common_ptr, size_t sizeofobject) { return get_large_block(sizeofobject); }

void jpeg_free_large(j_common_ptr, void* object, size_t) { free_large_block(object); }

// All that is wanted without a limit (0; a negative one counts as none, as in the
// packaged library), otherwise what the limit leaves.
size_t jpeg_mem_available(j_common_ptr cinfo, size_t, size_t max_bytes_needed,
                          size_t already_allocated) {
  long limit = cinfo->mem->max_memory_to_use;
  if (limit <= 0) return max_bytes_needed;
  size_t allowed = static_cast<size_t>(limit);
  return allowed > already_allocated ? allowed - already_allocated : 0;
}

// Gives info an anonymous file in the temporary folder. Ends through error_exit with
// JERR_TFILE_CREATE when the folder refuses it, and with JERR_NO_BACKING_STORE when
// the library's arrays are not laid out as this back end expects.
void jpeg_open_backing_store(j_common_ptr cinfo, BackingStoreInfo* info, long total_bytes_needed) {
  // No object with a destructor may live here: error_exit may longjmp past this frame.
  long row_bytes = owner_row_bytes(info, total_bytes_needed);
  if (row_bytes == 0) ERREXIT(cinfo, JERR_NO_BACKING_STORE);
  const char* folder = temp_folder();
  FILE* file = open_anonymous_file(folder);
  if (file == nullptr) fail_to_create(cinfo, folder);
  info->temp_file = file;
  info->row_bytes = row_bytes;
  info->read_backing_store = read_backing_store;
  info->write_backing_store = write_backing_store;
  info->close_backing_store = close_backing_store;
}

// The limit when neither JPEGMEM (which the library reads after this call) nor a
// memory switch sets one: a quarter of the machine's memory, so that a large image
// goes to temporary files rather than to swap or the out-of-memory killer, and the
// rest is left to the system, the other programs and a second object of the run.
// No limit when the system does not tell its memory.
long jpeg_mem_init(j_common_ptr) {
  std::uint64_t quarter = physical_memory_bytes() / 4;
  return quarter > static_cast<std::uint64_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(quarter);
}

void jpeg_mem_term(j_common_ptr) {}

}  // extern "C"
