// The input is read as a table file, as a scan file and as both component lists,
// in the compressor's order; when the script was accepted, a small image is
// compressed with everything the readers set, so the library checks it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "frontend/switch_files.h"
#include "tests/support/escaping_errors.h"

namespace {

constexpr int kSide = 16;

// A destination that throws its bytes away: only the library's checks matter.
struct DiscardDestination {
  jpeg_destination_mgr pub;
  JOCTET buffer[4096];
};

void reset_buffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<DiscardDestination*>(cinfo->dest);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = sizeof dest->buffer;
}

boolean discard_buffer(j_compress_ptr cinfo) {
  reset_buffer(cinfo);
  return TRUE;
}

void keep_nothing(j_compress_ptr) {}

char input_path[] = "/tmp/switch_files_fuzz_XXXXXX";

void remove_input() { ::unlink(input_path); }

void write_input(const std::uint8_t* data, std::size_t size) {
  static bool made = false;
  if (!made) {
    int fd = ::mkstemp(input_path);
    if (fd < 0) std::abort();
    ::close(fd);
    std::atexit(remove_input);
    made = true;
  }
  std::FILE* file = std::fopen(input_path, "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

void compress_small_image(j_compress_ptr cinfo) {
  static DiscardDestination dest;
  dest.pub.init_destination = reset_buffer;
  dest.pub.empty_output_buffer = discard_buffer;
  dest.pub.term_destination = keep_nothing;
  cinfo->dest = &dest.pub;
  jpeg_start_compress(cinfo, TRUE);
  JSAMPLE row[kSide * 3] = {};
  JSAMPROW rows[1] = {row};
  while (cinfo->next_scanline < cinfo->image_height) jpeg_write_scanlines(cinfo, rows, 1);
  jpeg_finish_compress(cinfo);
}

void run(j_compress_ptr cinfo, const char* text) {
  cinfo->image_width = kSide;
  cinfo->image_height = kSide;
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  read_quant_table_file(cinfo, input_path, 100, FALSE);
  bool slots = set_table_slots(cinfo, text);
  bool factors = set_sampling_factors(cinfo, text);
  bool script = read_scan_script_file(cinfo, input_path);
  if (script && cinfo->num_scans > 0) {
    if (!slots) set_table_slots(cinfo, "0,1");
    if (!factors) set_sampling_factors(cinfo, "");
    compress_small_image(cinfo);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_input(data, size);
  // The lists are C strings, ending at the first zero byte; an exact-size copy lets
  // the address sanitizer see any read past the terminator.
  std::unique_ptr<char[]> text(new char[size + 1]);
  if (size > 0) std::memcpy(text.get(), data, size);
  text[size] = '\0';
  EscapingErrors errors;
  jpeg_compress_struct cinfo;
  cinfo.err = escaping_errors(&errors);
  leave_out_library_lines(&errors);
  jpeg_create_compress(&cinfo);
  if (setjmp(errors.escape) == 0) run(&cinfo, text.get());
  jpeg_destroy_compress(&cinfo);
  return 0;
}
