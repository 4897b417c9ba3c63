/*
 * Reads up to eight bytes of the input, compares them with a table of signatures and opens the
 * reader of the first match on a stream that replays those bytes. The file name counts only once
 * every signature has failed. The caller's ReplayedInput owns that stream, so it must outlive the
 * reader's use of it.
 */
#include "compressor/input_format.h"

#include <cstring>

#include "codec/addon_messages.h"
#include "frontend/batch.h"

namespace compressor {

namespace {

struct InputFormat {
  const char* signature;  // the bytes a file of the format starts with
  // Stored because strlen would give 0 for the Targa signature, a single zero byte, and a length
  // of 0 would match every file.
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

// No signature in the table may be longer, or it could never match.
constexpr std::size_t kLongestSignature = 8;

bool starts_with_signature(const JOCTET* head, std::size_t length, const InputFormat& format) {
  // Tested first so that memcmp never reads bytes of head that a short file left unset.
  return length >= format.signature_bytes &&
         std::memcmp(head, format.signature, format.signature_bytes) == 0;
}

bool has_targa_name(const std::string& name) {
  static constexpr char kExtension[] = ".tga";
  constexpr std::size_t length = sizeof kExtension - 1;
  if (name.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    // For "A.TGA" the size is 5, so i = 0 reads name[1]; the size check above keeps the
    // subtraction from wrapping.
    char ch = name[name.size() - length + i];
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (ch != kExtension[i]) return false;
  }
  return true;
}

ImageSource* with_stream(ImageSource* source, std::FILE* stream) {
  source->file = stream;
  return source;
}

}  // namespace

ImageSource* select_image_source(j_compress_ptr cinfo, std::FILE* input,
                                 const std::string& input_name, bool force_targa,
                                 ReplayedInput* replayed) {
  // Nothing has been read yet, so input needs no replay and replayed stays untouched.
  if (force_targa) return with_stream(open_targa_source(cinfo), input);
  JOCTET head[kLongestSignature];
  std::size_t length = std::fread(head, 1, kLongestSignature, input);
  if (length == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  replayed->stream.reset(open_replay_stream(input, head, length, &replayed->source));
  if (!replayed->stream) raise_addon_error(common_of(cinfo), PushBackFailed);
  for (const InputFormat& format : kInputFormats) {
    if (starts_with_signature(head, length, format))
      return with_stream(format.open(cinfo), replayed->stream.get());
  }
  if (has_targa_name(input_name)) return with_stream(open_targa_source(cinfo), replayed->stream.get());
  raise_addon_error(common_of(cinfo), InputFormatUnrecognized);
}

// Shaped like the other open functions to fit the table; control never gets back to with_stream,
// which would need a source to write to.
ImageSource* refuse_gif_source(j_compress_ptr) {
  static constexpr char kRefusal[] = "GIF unsupported - CompuServe restriction. Sorry.";
  fail_input(Consequence::EndRun, kRefusal, [] { std::fprintf(stderr, "%s\n", kRefusal); });
}

}  // namespace compressor
