#include "compressor/input_format.h"

#include "compressor/compressor_switches.h"
#include "frontend/addon_messages.h"
#include "frontend/run_end.h"

namespace compressor {

namespace {

struct InputFormat {
  int first_byte;
  ImageSource* (*open)(j_compress_ptr cinfo);
};

// A Targa file starts with its identification length, usually 0; other Targa
// files need -targa.
constexpr InputFormat kInputFormats[] = {
    {'B', open_bmp_source},
    {'G', refuse_gif_source},
    {'P', open_ppm_source},
    {0x00, open_targa_source},
};

}  // namespace

ImageSource* select_image_source(j_compress_ptr cinfo, std::FILE* input) {
  if (run_state.force_targa) return open_targa_source(cinfo);
  int first_byte = std::getc(input);
  if (first_byte == EOF) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  if (std::ungetc(first_byte, input) == EOF)
    raise_addon_error(reinterpret_cast<j_common_ptr>(cinfo), PushBackFailed);
  for (const InputFormat& format : kInputFormats) {
    if (format.first_byte == first_byte) return format.open(cinfo);
  }
  raise_addon_error(reinterpret_cast<j_common_ptr>(cinfo), InputFormatUnrecognized);
}

ImageSource* refuse_gif_source(j_compress_ptr) {
  std::fprintf(stderr, "GIF unsupported - CompuServe restriction. Sorry.\n");
  end_run(1);
}

}  // namespace compressor
