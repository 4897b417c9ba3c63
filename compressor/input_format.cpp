#include "compressor/input_format.h"

#include <cstring>

#include "codec/addon_messages.h"
#include "frontend/batch.h"

namespace compressor {

namespace {

struct InputFormat {
  const char* signature;  // the bytes a file of the format starts with
  std::size_t signature_bytes;
  ImageSource* (*open)(j_compress_ptr cinfo);
};

// A Targa file starts with its identification length, usually 0; other Targa
// files need -targa or a name that says so.
constexpr InputFormat kInputFormats[] = {
    {"B", 1, open_bmp_source},
    {"G", 1, refuse_gif_source},
    {"P", 1, open_ppm_source},
    {"\x89PNG\r\n\x1a\n", 8, open_png_source},
    {"\0", 1, open_targa_source},
};

constexpr std::size_t kLongestSignature = 8;

// Whether input, whose first byte is the signature's, holds the rest of it too. The
// file is put back where it was, which takes a file that can seek.
bool has_whole_signature(j_compress_ptr cinfo, std::FILE* input, const InputFormat& format) {
  if (format.signature_bytes == 1) return true;
  JOCTET head[kLongestSignature];
  long start = std::ftell(input);
  std::size_t read = std::fread(head, 1, format.signature_bytes, input);
  if (start < 0 || std::fseek(input, start, SEEK_SET) != 0)
    raise_addon_error(common_of(cinfo), PushBackFailed);
  return read == format.signature_bytes &&
         std::memcmp(head, format.signature, format.signature_bytes) == 0;
}

bool has_targa_name(const std::string& name) {
  static constexpr char kExtension[] = ".tga";
  constexpr std::size_t length = sizeof kExtension - 1;
  if (name.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    char ch = name[name.size() - length + i];
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (ch != kExtension[i]) return false;
  }
  return true;
}

}  // namespace

ImageSource* select_image_source(j_compress_ptr cinfo, std::FILE* input,
                                 const std::string& input_name, bool force_targa) {
  if (force_targa) return open_targa_source(cinfo);
  int first_byte = std::getc(input);
  if (first_byte == EOF) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  if (std::ungetc(first_byte, input) == EOF) raise_addon_error(common_of(cinfo), PushBackFailed);
  for (const InputFormat& format : kInputFormats) {
    if (static_cast<unsigned char>(format.signature[0]) == first_byte &&
        has_whole_signature(cinfo, input, format))
      return format.open(cinfo);
  }
  if (has_targa_name(input_name)) return open_targa_source(cinfo);
  raise_addon_error(common_of(cinfo), InputFormatUnrecognized);
}

ImageSource* refuse_gif_source(j_compress_ptr) {
  static constexpr char kRefusal[] = "GIF unsupported - CompuServe restriction. Sorry.";
  fail_input(Consequence::EndRun, kRefusal, [] { std::fprintf(stderr, "%s\n", kRefusal); });
}

}  // namespace compressor
