/*
 * Sets up and tears down the decompress and compress objects of one thumbnail job. Library errors
 * leave by longjmp to the setjmp in run_thumbnail_job, and warnings are counted silently;
 * destroy_thumbnail_codecs turns either into an empty result. The output buffer is the caller's
 * vector, sized to capacity at the start and cut to the written length at the end.
 */
#include "transformer/metadata/thumbnail_codecs.h"

namespace {

// error_exit must not return to the library. The cast holds because pub is the first member of
// ThumbnailErrors.
[[noreturn]] void escape_from_library(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ThumbnailErrors*>(cinfo->err)->escape, 1);
}

// Negative levels are warnings; the others are trace messages and are ignored.
void count_warnings(j_common_ptr cinfo, int level) {
  if (level < 0) ++cinfo->err->num_warnings;
}

// Both objects share the manager, and the destination's start would otherwise
// clear the count of the source's warnings.
void keep_count(j_common_ptr) {}

void start_output(j_compress_ptr destination) {
  auto* output = reinterpret_cast<BoundedDestination*>(destination->dest);
  output->pub.next_output_byte = output->buffer->data();
  output->pub.free_in_buffer = output->buffer->size();
}

boolean refuse_more_room(j_compress_ptr destination) {
  ERREXIT(destination, JERR_BUFFER_SIZE);
  return FALSE;
}

void end_output(j_compress_ptr destination) {
  auto* output = reinterpret_cast<BoundedDestination*>(destination->dest);
  // With 5000 bytes of room and 1200 still free, 3800 remain.
  output->buffer->resize(output->buffer->size() - output->pub.free_in_buffer);
}

}  // namespace

void create_thumbnail_codecs(ThumbnailCodecs* codecs, std::vector<JOCTET>* result,
                             std::size_t capacity) {
  result->assign(capacity, 0);
  jpeg_std_error(&codecs->errors.pub);
  codecs->errors.pub.error_exit = escape_from_library;
  codecs->errors.pub.emit_message = count_warnings;
  codecs->errors.pub.reset_error_mgr = keep_count;
  // err has to be set before the create calls, which clear the rest of each object; for the same
  // reason dest is set after them.
  codecs->source.err = &codecs->errors.pub;
  codecs->destination.err = &codecs->errors.pub;
  jpeg_create_decompress(&codecs->source);
  jpeg_create_compress(&codecs->destination);
  codecs->output.pub.init_destination = start_output;
  codecs->output.pub.empty_output_buffer = refuse_more_room;
  codecs->output.pub.term_destination = end_output;
  codecs->output.buffer = result;
  codecs->destination.dest = &codecs->output.pub;
}

bool destroy_thumbnail_codecs(ThumbnailCodecs* codecs, bool finished) {
  bool done = finished && codecs->errors.pub.num_warnings == 0;
  jpeg_destroy_compress(&codecs->destination);
  jpeg_destroy_decompress(&codecs->source);
  // A failed job would otherwise leave zeros or a half-written file in the vector.
  if (!done) codecs->output.buffer->clear();
  return done;
}

void refuse_large_thumbnail(j_decompress_ptr source) {
  unsigned long pixels = static_cast<unsigned long>(source->image_width) * source->image_height;
  // 1024 x 1024 passes, 1025 x 1024 does not; ERREXIT1 leaves through escape_from_library.
  if (pixels > kMaxThumbnailPixels) ERREXIT1(source, JERR_IMAGE_TOO_BIG, kMaxThumbnailPixels);
}
