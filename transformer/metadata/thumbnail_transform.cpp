#include "transformer/metadata/thumbnail_transform.h"

#include <csetjmp>
#include <memory>

namespace {

// A damaged thumbnail is dropped, not the file: errors come back here, and
// warnings are counted without a word.
struct ThumbnailErrors {
  jpeg_error_mgr pub;  // first: the library sees only this
  std::jmp_buf escape;
};

[[noreturn]] void escape_from_library(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ThumbnailErrors*>(cinfo->err)->escape, 1);
}

void count_warnings(j_common_ptr cinfo, int level) {
  if (level < 0) ++cinfo->err->num_warnings;
}

// Both objects share the manager, and the destination's start would otherwise
// clear the count of the source's warnings.
void keep_count(j_common_ptr) {}

// The output goes straight into the result, which never grows: a thumbnail that
// needs more room than it had cannot go back anyway.
struct BoundedDestination {
  jpeg_destination_mgr pub;  // first: the library sees only this
  std::vector<JOCTET>* buffer;
};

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
  output->buffer->resize(output->buffer->size() - output->pub.free_in_buffer);
}

// Everything the error path touches lives outside the frame that setjmp saves.
struct ThumbnailRun {
  jpeg_decompress_struct source;
  jpeg_compress_struct destination;
  ThumbnailErrors errors;
  BoundedDestination output;
  TransformRequest request;
};

void check_size(j_decompress_ptr source) {
  unsigned long pixels = static_cast<unsigned long>(source->image_width) * source->image_height;
  if (pixels > kMaxThumbnailPixels) ERREXIT1(source, JERR_IMAGE_TOO_BIG, kMaxThumbnailPixels);
}

// transcode_file's order, with memory at both ends and no markers.
void transform_in_memory(ThumbnailRun* run, const JOCTET* bytes, std::size_t size) {
  j_decompress_ptr source = &run->source;
  j_compress_ptr destination = &run->destination;
  jpeg_mem_src(source, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(source, TRUE);
  check_size(source);
  plan_transform_workspace(source, &run->request);
  jvirt_barray_ptr* source_arrays = jpeg_read_coefficients(source);
  jpeg_copy_critical_parameters(source, destination);
  jvirt_barray_ptr* destination_arrays =
      adjust_transform_output(source, destination, source_arrays, &run->request);
  destination->optimize_coding = TRUE;
  destination->write_JFIF_header = FALSE;  // a thumbnail's format is the EXIF block's
  destination->dest = &run->output.pub;
  jpeg_write_coefficients(destination, destination_arrays);
  execute_transform(source, destination, source_arrays, &run->request);
  jpeg_finish_compress(destination);
  jpeg_finish_decompress(source);
}

}  // namespace

bool transform_thumbnail(const JOCTET* bytes, std::size_t size, TransformRequest request,
                         std::size_t capacity, std::vector<JOCTET>* result) {
  result->assign(capacity, 0);
  auto run = std::make_unique<ThumbnailRun>();
  jpeg_std_error(&run->errors.pub);
  run->errors.pub.error_exit = escape_from_library;
  run->errors.pub.emit_message = count_warnings;
  run->errors.pub.reset_error_mgr = keep_count;
  run->source.err = &run->errors.pub;
  run->destination.err = &run->errors.pub;
  jpeg_create_decompress(&run->source);
  jpeg_create_compress(&run->destination);
  run->output.pub.init_destination = start_output;
  run->output.pub.empty_output_buffer = refuse_more_room;
  run->output.pub.term_destination = end_output;
  run->output.buffer = result;
  run->request = request;
  volatile bool done = false;  // read after a longjmp
  if (setjmp(run->errors.escape) == 0) {
    transform_in_memory(run.get(), bytes, size);
    done = run->errors.pub.num_warnings == 0;
  }
  jpeg_destroy_compress(&run->destination);
  jpeg_destroy_decompress(&run->source);
  if (!done) result->clear();
  return done;
}
