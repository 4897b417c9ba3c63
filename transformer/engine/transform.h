// The lossless transform engine: moves and re-signs quantized DCT coefficient
// blocks between the source and destination objects of one file.
#pragma once

#include "codec/jpeg.h"

enum class TransformKind : int {
  None = 0,
  FlipHorizontal = 1,
  FlipVertical = 2,
  Transpose = 3,
  Transverse = 4,
  Rotate90 = 5,
  Rotate180 = 6,
  Rotate270 = 7,
};

struct TransformRequest {
  TransformKind kind;
  bool trim_edges;
  bool to_grayscale;
  // Write only this region of the transformed image, in its pixels: the corner on
  // the iMCU grid of transform_frame, the region inside the frame.
  bool crop;
  JDIMENSION crop_x, crop_y;
  JDIMENSION crop_width, crop_height;
  int component_count;                 // set by plan_transform_workspace
  jvirt_barray_ptr* workspace_arrays;  // set by plan_transform_workspace, or nullptr
};

// The image a request's transform makes of the whole source, in the output's
// orientation: its size in pixels after any trim, and the size of its iMCU.
struct TransformFrame {
  JDIMENSION width, height;
  JDIMENSION imcu_width, imcu_height;
};

// After jpeg_read_header: the frame that kind, trim_edges and to_grayscale of request
// give the source. A crop is placed in it.
TransformFrame transform_frame(j_decompress_ptr source, const TransformRequest& request);

// After jpeg_read_header, before jpeg_read_coefficients: requests the destination
// arrays the transform needs from the source's JPOOL_IMAGE pool. Ends the run
// through the error manager when a crop does not lie on the frame's grid inside it.
void plan_transform_workspace(j_decompress_ptr source, TransformRequest* request);

// After jpeg_copy_critical_parameters, before jpeg_write_coefficients: sets the
// destination's size, components, sampling and tables; returns the arrays to write.
jvirt_barray_ptr* adjust_transform_output(j_decompress_ptr source, j_compress_ptr destination,
                                          jvirt_barray_ptr* source_arrays,
                                          TransformRequest* request);

// After jpeg_write_coefficients: fills the arrays handed to it. Ends the run through
// the error manager on an unsupported request.
void execute_transform(j_decompress_ptr source, j_compress_ptr destination,
                       jvirt_barray_ptr* source_arrays, TransformRequest* request);
