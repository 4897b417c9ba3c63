// The transformer driver's sequence of library and engine calls, file to file, for
// the measurements that run the engine without a program around it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "codec/jpeg.h"
#include "transformer/engine/crop_region.h"
#include "transformer/engine/transform.h"

// A file name in the temporary folder, unique to this process.
inline std::string temp_path(const char* name) {
  const char* folder = std::getenv("TMPDIR");
  std::string path = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  return path + "/" + name + std::to_string(getpid()) + ".jpg";
}

inline std::FILE* open_or_exit(const std::string& path, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  return file;
}

// Writes input transformed as request says into output, with Huffman optimisation
// as the programs' default, within limit bytes (0: the library's own). A crop value
// (nullptr: none) is placed on the frame once the header is read; one that does not
// parse or starts outside the image ends the process.
inline void transform_file(const std::string& input, const std::string& output,
                           TransformRequest request, long limit, const char* crop = nullptr) {
  std::FILE* in = open_or_exit(input, "rb");
  std::FILE* out = open_or_exit(output, "wb");
  jpeg_decompress_struct source;
  jpeg_compress_struct destination;
  jpeg_error_mgr source_errors, destination_errors;
  source.err = jpeg_std_error(&source_errors);
  destination.err = jpeg_std_error(&destination_errors);
  jpeg_create_decompress(&source);
  jpeg_create_compress(&destination);
  if (limit > 0) {
    source.mem->max_memory_to_use = limit;
    destination.mem->max_memory_to_use = limit;
  }
  jpeg_stdio_src(&source, in);
  jpeg_read_header(&source, TRUE);
  if (crop != nullptr) {
    CropRegion region;
    if (!parse_crop_region(crop, &region)) {
      std::fprintf(stderr, "bad crop region %s\n", crop);
      std::exit(1);
    }
    TransformFrame frame = transform_frame(&source, request);
    if (!resolve_crop_region(region, frame, &request)) {
      std::fprintf(stderr, "%s\n", crop_outside_message(crop, frame).c_str());
      std::exit(1);
    }
  }
  plan_transform_workspace(&source, &request);
  jvirt_barray_ptr* source_arrays = jpeg_read_coefficients(&source);
  jpeg_copy_critical_parameters(&source, &destination);
  jvirt_barray_ptr* arrays =
      adjust_transform_output(&source, &destination, source_arrays, &request);
  destination.optimize_coding = TRUE;
  jpeg_stdio_dest(&destination, out);
  jpeg_write_coefficients(&destination, arrays);
  execute_transform(&source, &destination, source_arrays, &request);
  jpeg_finish_compress(&destination);
  jpeg_destroy_compress(&destination);
  jpeg_finish_decompress(&source);
  jpeg_destroy_decompress(&source);
  std::fclose(in);
  std::fclose(out);
}
