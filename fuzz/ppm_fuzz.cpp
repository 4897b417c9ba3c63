// Fuzz target for the PPM/PGM reader: the header, every row step and the rows the
// library reads from row_buffer, compressed into memory.
#include <cstdint>
#include <cstdio>

#include "compressor/image_source.h"
#include "frontend/addon_messages.h"
#include "fuzz/fuzz_support.h"

namespace {

// Pixels the compression may cost per input byte before the image is only read.
constexpr unsigned long kCompressedPixelsPerByte = 64;

// A destination that throws the compressed bytes away: only the reading matters.
struct DiscardDestination {
  jpeg_destination_mgr pub;  // first: the library sees only this
  JOCTET buffer[4096];
};

void reset_destination(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<DiscardDestination*>(cinfo->dest);
  destination->pub.next_output_byte = destination->buffer;
  destination->pub.free_in_buffer = sizeof destination->buffer;
}

boolean discard_buffer(j_compress_ptr cinfo) {
  reset_destination(cinfo);
  return TRUE;
}

void end_destination(j_compress_ptr) {}

// Everything the error path touches lives outside the frame that setjmp saves.
struct FuzzRun {
  jpeg_compress_struct cinfo;
  FuzzErrorManager errors;
  DiscardDestination destination;
  std::FILE* file;
};

void read_all_rows(j_compress_ptr cinfo, ImageSource* source) {
  for (JDIMENSION row = 0; row < cinfo->image_height; ++row) (*source->get_rows)(cinfo, source);
  (*source->finish)(cinfo, source);
}

void compress_all_rows(j_compress_ptr cinfo, ImageSource* source) {
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    JDIMENSION rows = (*source->get_rows)(cinfo, source);
    jpeg_write_scanlines(cinfo, source->row_buffer, rows);
  }
  (*source->finish)(cinfo, source);  // before the library releases the reader's pool
  jpeg_finish_compress(cinfo);
}

void run_reader(FuzzRun* run, std::size_t input_size) {
  j_compress_ptr cinfo = &run->cinfo;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  ImageSource* source = open_ppm_source(cinfo);
  source->file = run->file;
  (*source->start)(cinfo, source);
  jpeg_default_colorspace(cinfo);
  unsigned long pixels = static_cast<unsigned long>(cinfo->image_width) * cinfo->image_height;
  if (pixels > kCompressedPixelsPerByte * input_size) {
    read_all_rows(cinfo, source);  // the input ends long before; compressing only costs time
  } else {
    run->destination.pub.init_destination = reset_destination;
    run->destination.pub.empty_output_buffer = discard_buffer;
    run->destination.pub.term_destination = end_destination;
    cinfo->dest = &run->destination.pub;
    compress_all_rows(cinfo, source);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;  // the driver refuses empty files before any reader runs
  FuzzRun* run = new FuzzRun();
  run->file = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (run->file == nullptr) {
    delete run;
    return 0;
  }
  run->cinfo.err = fuzz_error_manager(&run->errors);
  jpeg_create_compress(&run->cinfo);
  install_addon_messages(&run->errors.pub);
  if (setjmp(run->errors.escape) == 0) run_reader(run, size);
  jpeg_destroy_compress(&run->cinfo);
  std::fclose(run->file);
  delete run;
  return 0;
}
