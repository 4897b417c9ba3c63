/*
 * Runs a JPEG held in memory through the lossless transform on its DCT coefficients, or reads just
 * its header to learn the frame a request gives. Both entry points hand run_thumbnail_job a lambda
 * that works on the codec pair it is passed. The request comes by value, so writing to it leaves
 * the caller's alone.
 */
#include "transformer/metadata/thumbnail_transform.h"

namespace {

// transcode_file's order, with memory at both ends and no markers.
void transform_in_memory(ThumbnailCodecs* codecs, const JOCTET* bytes, std::size_t size,
                         TransformRequest* request) {
  j_decompress_ptr source = &codecs->source;
  j_compress_ptr destination = &codecs->destination;
  jpeg_mem_src(source, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(source, TRUE);
  refuse_large_thumbnail(source);
  // libjpeg allocates virtual arrays inside jpeg_read_coefficients, so the transform's workspace
  // has to be requested before it.
  plan_transform_workspace(source, request);
  jvirt_barray_ptr* source_arrays = jpeg_read_coefficients(source);
  jpeg_copy_critical_parameters(source, destination);
  jvirt_barray_ptr* destination_arrays =
      adjust_transform_output(source, destination, source_arrays, request);
  destination->optimize_coding = TRUE;
  destination->write_JFIF_header = FALSE;  // a thumbnail's format is the EXIF block's
  // This only sets the encoder up; the coefficients are read in jpeg_finish_compress, so
  // execute_transform can still fill the arrays in between.
  jpeg_write_coefficients(destination, destination_arrays);
  execute_transform(source, destination, source_arrays, request);
  jpeg_finish_compress(destination);
  // Comes last because it frees the image pool that holds source_arrays.
  jpeg_finish_decompress(source);
}

}  // namespace

bool transform_thumbnail(const JOCTET* bytes, std::size_t size, TransformRequest request,
                         std::size_t capacity, std::vector<JOCTET>* result) {
  return run_thumbnail_job(result, capacity, [&](ThumbnailCodecs* codecs) {
    transform_in_memory(codecs, bytes, size, &request);
  });
}

bool thumbnail_frame(const JOCTET* bytes, std::size_t size, TransformRequest request,
                     TransformFrame* frame) {
  std::vector<JOCTET> unused;
  return run_thumbnail_job(&unused, 0, [&](ThumbnailCodecs* codecs) {
    jpeg_mem_src(&codecs->source, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&codecs->source, TRUE);
    refuse_large_thumbnail(&codecs->source);
    *frame = transform_frame(&codecs->source, request);
  });
}
