/*
 * Copies the decoder's colour map and samples into a DecodedImage, so the result outlives the
 * decompression object, which is destroyed on return.
 */
#include "tests/support/jpeg_fixtures.h"

#include "tests/support/in_process.h"

DecodedImage decode_jpeg(const std::string& bytes, const DecodeSettings& settings) {
  DecompressObject source(bytes);
  jpeg_decompress_struct& cinfo = source.cinfo;
  // Must run before the start call, which fixes the output size from these settings.
  if (settings) settings(cinfo);
  jpeg_start_decompress(&cinfo);
  DecodedImage image;
  image.width = static_cast<int>(cinfo.output_width);
  image.height = static_cast<int>(cinfo.output_height);
  image.components = cinfo.output_components;
  image.quantized = cinfo.quantize_colors;
  if (cinfo.quantize_colors) {
    image.map_components = cinfo.out_color_components;
    for (int c = 0; c < cinfo.out_color_components; ++c) {
      image.colormap.emplace_back(cinfo.colormap[c],
                                  cinfo.colormap[c] + cinfo.actual_number_of_colors);
    }
  }
  // Quantized output has one component, an index, so 16 pixels take 16 bytes against 48 in RGB.
  std::size_t stride = static_cast<std::size_t>(image.width) * image.components;
  image.samples.resize(stride * image.height);
  // Each read advances output_scanline, which places the next row; finishing before the last row
  // is a fatal library error.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image.samples.data() + cinfo.output_scanline * stride;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  return image;
}
