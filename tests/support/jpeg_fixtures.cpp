#include "tests/support/jpeg_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

std::vector<unsigned char> fixture_pixels(int width, int height, int components) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * components);
  std::size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        int value = (x * (3 + c) + y * (5 - c) + ((x * y) % 7) * 9 + c * 40) & 0xFF;
        pixels[i++] = static_cast<unsigned char>(value);
      }
    }
  }
  return pixels;
}

std::string make_jpeg(const FixtureImage& image) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = image.width;
  cinfo.image_height = image.height;
  cinfo.input_components = image.components;
  cinfo.in_color_space = image.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, image.jpeg_space);
  cinfo.comp_info[0].h_samp_factor = image.h_samp;
  cinfo.comp_info[0].v_samp_factor = image.v_samp;
  jpeg_set_quality(&cinfo, image.quality, TRUE);
  if (image.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  for (const std::string& text : image.comments) {
    jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(text.data()),
                      static_cast<unsigned>(text.size()));
  }
  for (const auto& marker : image.app_markers) {
    jpeg_write_marker(&cinfo, marker.first, reinterpret_cast<const JOCTET*>(marker.second.data()),
                      static_cast<unsigned>(marker.second.size()));
  }
  std::vector<unsigned char> pixels = fixture_pixels(image.width, image.height, image.components);
  std::size_t stride = static_cast<std::size_t>(image.width) * image.components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = pixels.data() + cinfo.next_scanline * stride;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

DecodedImage decode_jpeg(const std::string& bytes, const DecodeSettings& settings) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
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
  std::size_t stride = static_cast<std::size_t>(image.width) * image.components;
  image.samples.resize(stride * image.height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image.samples.data() + cinfo.output_scanline * stride;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return image;
}
