/*
 * Maps an output format to its file extension and writer through one table, so naming and writer
 * creation draw on the same entry.
 */
#include "decompressor/output_format.h"

#include "codec/addon_messages.h"

namespace decompressor {

namespace {

struct OutputFormatEntry {
  OutputFormat format;
  const char* extension;
  ImageSink* (*create)(j_decompress_ptr cinfo);  // nullptr: no writer
};

// The lambdas fix the os2_style flag, giving create_bmp_sink the one-argument form the table
// needs.
constexpr OutputFormatEntry kOutputFormats[] = {
    {OutputFormat::Bmp, ".bmp", [](j_decompress_ptr c) { return create_bmp_sink(c, false); }},
    {OutputFormat::Gif, ".gif", create_gif_sink},
    {OutputFormat::Os2Bmp, ".bmp", [](j_decompress_ptr c) { return create_bmp_sink(c, true); }},
    {OutputFormat::Png, ".png", create_png_sink},
    {OutputFormat::Pnm, ".ppm", create_pnm_sink},
    {OutputFormat::Rle, "", nullptr},
    {OutputFormat::Targa, ".tga", create_targa_sink},
};

const OutputFormatEntry& entry_of(OutputFormat format) {
  for (const OutputFormatEntry& entry : kOutputFormats) {
    if (entry.format == format) return entry;
  }
  // Reached only by a format without a row; the BMP entry has to stay first to remain the
  // fallback.
  return kOutputFormats[0];
}

}  // namespace

const char* output_extension(OutputFormat format) { return entry_of(format).extension; }

ImageSink* create_output_sink(j_decompress_ptr cinfo, OutputFormat format) {
  const OutputFormatEntry& entry = entry_of(format);
  if (entry.create == nullptr) {
    // Rle ends here. The error must not return, or the call below would go through a null pointer.
    raise_addon_error(reinterpret_cast<j_common_ptr>(cinfo), OutputFormatUnsupported);
  }
  return entry.create(cinfo);
}

}  // namespace decompressor
