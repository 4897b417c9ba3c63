// Fuzz target for pressel -trellis: the first byte chooses the frame (sampling,
// progression, restarts, gray output, standard tables, smoothing), the rest is a
// PPM/PGM file whose rows go through the quantiser's own colour conversion,
// down-sampling, transform, passes and the library's coefficient writer.
#include <cstdint>
#include <cstdio>

#include "compressor/image_source.h"
#include "compressor/trellis/trellis_compress.h"
#include "codec/addon_messages.h"
#include "tests/support/escaping_errors.h"

namespace {

// Pixels the quantiser may cost per input byte: beyond, the claimed image is only
// read by the reader's header (the input ends long before its rows).
constexpr unsigned long kPixelsPerByte = 64;
constexpr long kMemoryLimit = 16L << 20;

struct Sampling {
  int h, v;
};
constexpr Sampling kSamplings[] = {{2, 2}, {2, 1}, {1, 1}, {1, 2}};

struct FuzzRun {
  jpeg_compress_struct cinfo;
  EscapingErrors errors;
  std::FILE* input;
  std::FILE* output;
};

void apply_choices(j_compress_ptr cinfo, unsigned choices) {
  if ((choices & 0x10) != 0) jpeg_set_colorspace(cinfo, JCS_GRAYSCALE);
  const Sampling& sampling = kSamplings[(choices >> 1) & 3];
  cinfo->comp_info[0].h_samp_factor = sampling.h;
  cinfo->comp_info[0].v_samp_factor = sampling.v;
  jpeg_set_quality(cinfo, 40 + static_cast<int>(choices >> 6) * 20, FALSE);
  cinfo->optimize_coding = (choices & 0x20) == 0 ? TRUE : FALSE;
  if ((choices & 0x08) != 0) cinfo->restart_in_rows = 1;
  if ((choices & 0x01) != 0) jpeg_simple_progression(cinfo);
  cinfo->smoothing_factor = (choices & 0x80) != 0 ? 30 : 0;
}

void run_trellis(FuzzRun* run, unsigned choices, std::size_t input_size) {
  j_compress_ptr cinfo = &run->cinfo;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  ImageSource* source = open_ppm_source(cinfo);
  source->file = run->input;
  (*source->start)(cinfo, source);
  jpeg_default_colorspace(cinfo);
  unsigned long pixels = static_cast<unsigned long>(cinfo->image_width) * cinfo->image_height;
  if (pixels > kPixelsPerByte * input_size) return;
  apply_choices(cinfo, choices);
  trellis::compress_image(cinfo, source, run->output, 1.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  FuzzRun* run = new FuzzRun();
  run->input = ::fmemopen(const_cast<std::uint8_t*>(data + 1), size - 1, "rb");
  run->output = std::fopen("/dev/null", "wb");
  if (run->input != nullptr && run->output != nullptr) {
    run->cinfo.err = escaping_errors(&run->errors);
    leave_out_library_lines(&run->errors);
    jpeg_create_compress(&run->cinfo);
    install_addon_messages(&run->errors.pub);
    run->cinfo.mem->max_memory_to_use = kMemoryLimit;
    if (setjmp(run->errors.escape) == 0) run_trellis(run, data[0], size - 1);
    jpeg_destroy_compress(&run->cinfo);
  }
  if (run->input != nullptr) std::fclose(run->input);
  if (run->output != nullptr) std::fclose(run->output);
  delete run;
  return 0;
}
