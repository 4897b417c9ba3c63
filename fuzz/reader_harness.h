// The common body of the image reader targets: the input as a memory file, a
// compressor whose errors come back here, the reader's start, every row and its
// finish, compressed into nothing unless the claimed image is far larger than the
// input could fill.
#pragma once

#include <cstdint>
#include <cstdio>

#include "compressor/image_source.h"
#include "codec/addon_messages.h"
#include "fuzz/discard_destination.h"
#include "tests/support/escaping_errors.h"

struct ReaderTarget {
  ImageSource* (*open)(j_compress_ptr cinfo);
  // The reader preloads the image into a virtual array: kept under a small memory
  // limit (so large claims go to temporary files) and realized by hand when the
  // rows are only read.
  bool preloads;
  bool refuses_empty;  // as the driver does before any reader runs
};

namespace reader_harness {

// Pixels the compression may cost per input byte before the image is only read.
constexpr unsigned long kCompressedPixelsPerByte = 64;
constexpr long kMemoryLimit = 16L << 20;

// Everything the error path touches lives outside the frame that setjmp saves.
struct FuzzRun {
  jpeg_compress_struct cinfo;
  EscapingErrors errors;
  DiscardDestination destination;
  std::FILE* file;
};

inline void read_all_rows(j_compress_ptr cinfo, ImageSource* source, bool preloads) {
  // Without jpeg_start_compress the reader's virtual array must be realized by hand.
  if (preloads) (*cinfo->mem->realize_virt_arrays)(reinterpret_cast<j_common_ptr>(cinfo));
  for (JDIMENSION row = 0; row < cinfo->image_height; ++row) (*source->get_rows)(cinfo, source);
  (*source->finish)(cinfo, source);
}

inline void compress_all_rows(j_compress_ptr cinfo, ImageSource* source) {
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    JDIMENSION rows = (*source->get_rows)(cinfo, source);
    jpeg_write_scanlines(cinfo, source->row_buffer, rows);
  }
  (*source->finish)(cinfo, source);  // before the library releases the reader's pool
  jpeg_finish_compress(cinfo);
}

inline void run_reader(FuzzRun* run, const ReaderTarget& target, std::size_t input_size) {
  j_compress_ptr cinfo = &run->cinfo;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  ImageSource* source = target.open(cinfo);
  source->file = run->file;
  (*source->start)(cinfo, source);
  jpeg_default_colorspace(cinfo);
  unsigned long pixels = static_cast<unsigned long>(cinfo->image_width) * cinfo->image_height;
  if (pixels > kCompressedPixelsPerByte * input_size) {
    // the input ends long before; compressing only costs time
    read_all_rows(cinfo, source, target.preloads);
  } else {
    install_discard_destination(cinfo, &run->destination);
    compress_all_rows(cinfo, source);
  }
}

}  // namespace reader_harness

inline int fuzz_reader(const ReaderTarget& target, const std::uint8_t* data, std::size_t size) {
  using reader_harness::FuzzRun;
  if (size == 0 && target.refuses_empty) return 0;
  FuzzRun* run = new FuzzRun();
  run->file = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (run->file == nullptr) {
    delete run;
    return 0;
  }
  run->cinfo.err = escaping_errors(&run->errors);
  leave_out_library_lines(&run->errors);
  jpeg_create_compress(&run->cinfo);
  install_addon_messages(&run->errors.pub);
  if (target.preloads) run->cinfo.mem->max_memory_to_use = reader_harness::kMemoryLimit;
  if (setjmp(run->errors.escape) == 0) reader_harness::run_reader(run, target, size);
  jpeg_destroy_compress(&run->cinfo);
  std::fclose(run->file);
  delete run;
  return 0;
}
