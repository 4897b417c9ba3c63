// The input is a JPEG file whose comment and APP12 markers spoolex lists at trace
// level 1, here into a memory stream that is then thrown away. Small images are
// decoded too, so markers between the scans of a multi-scan file are listed as
// well. The listing must consist of printable characters and line feeds only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "codec/addon_messages.h"
#include "decompressor/marker_listing.h"
#include "tests/support/escaping_errors.h"

namespace {

constexpr unsigned long kMaxDecodedPixels = 1UL << 14;
constexpr int kMaxScans = 64;

std::FILE* listing = nullptr;  // the stream of the current input

boolean list_into_memory(j_decompress_ptr cinfo) {
  return decompressor::list_marker_text_on(cinfo, listing);
}

void limit_scans(j_common_ptr cinfo) {
  auto* source = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (source->input_scan_number > kMaxScans) ERREXIT(cinfo, JERR_NOT_COMPILED);
}

void read_and_list(j_decompress_ptr cinfo, const std::vector<std::uint8_t>& jpeg) {
  cinfo->err->trace_level = 1;
  jpeg_set_marker_processor(cinfo, JPEG_COM, list_into_memory);
  jpeg_set_marker_processor(cinfo, JPEG_APP0 + 12, list_into_memory);
  jpeg_mem_src(cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return;
  if (static_cast<unsigned long>(cinfo->image_width) * cinfo->image_height > kMaxDecodedPixels)
    return;
  cinfo->buffered_image = TRUE;  // every scan is read in, none is shown
  jpeg_start_decompress(cinfo);
  while (jpeg_consume_input(cinfo) != JPEG_REACHED_EOI) {
  }
  jpeg_finish_decompress(cinfo);
}

void check_listing(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '\n' && (c < 32 || c > 126)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that the sanitizer sees any read past the end.
  const std::vector<std::uint8_t> jpeg(data, data + size);
  char* text = nullptr;
  std::size_t text_size = 0;
  listing = ::open_memstream(&text, &text_size);
  if (listing == nullptr) std::abort();
  jpeg_decompress_struct cinfo;
  EscapingErrors errors;
  jpeg_progress_mgr scan_limit{};
  scan_limit.progress_monitor = limit_scans;
  cinfo.err = throwing_errors(&errors);
  leave_out_library_lines(&errors);
  install_addon_messages(&errors.pub);
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &scan_limit;
  try {
    read_and_list(&cinfo, jpeg);
  } catch (const LibraryError&) {
  }
  jpeg_destroy_decompress(&cinfo);
  std::fclose(listing);
  check_listing(text, text_size);
  std::free(text);
  return 0;
}
