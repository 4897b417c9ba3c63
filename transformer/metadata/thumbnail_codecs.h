// The codec objects of one EXIF thumbnail, a small JPEG file held in memory: both
// made and destroyed around one job, the library's errors and warnings caught so
// that a damaged thumbnail fails the job rather than the file.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <memory>
#include <vector>

#include "codec/jpeg.h"

// Real thumbnails are a few hundred pixels wide; a larger claim would only cost
// memory and time.
constexpr unsigned long kMaxThumbnailPixels = 1UL << 20;

struct ThumbnailErrors {
  jpeg_error_mgr pub;  // first: the library sees only this
  std::jmp_buf escape;
};

// The output goes straight into the result, which never grows: a thumbnail that
// needs more room than it may have cannot go back anyway.
struct BoundedDestination {
  jpeg_destination_mgr pub;  // first: the library sees only this
  std::vector<JOCTET>* buffer;
};

struct ThumbnailCodecs {
  jpeg_decompress_struct source;
  jpeg_compress_struct destination;
  ThumbnailErrors errors;
  BoundedDestination output;
};

// Creates both objects (the destination writing into result, at most capacity
// bytes) and the error manager they share.
void create_thumbnail_codecs(ThumbnailCodecs* codecs, std::vector<JOCTET>* result,
                             std::size_t capacity);

// Destroys both; true when the job ended without an error or a warning, else
// result is emptied.
bool destroy_thumbnail_codecs(ThumbnailCodecs* codecs, bool finished);

// After jpeg_read_header: refuses a thumbnail beyond kMaxThumbnailPixels through
// the error manager.
void refuse_large_thumbnail(j_decompress_ptr source);

// Runs job(codecs) between create and destroy; a library error inside it returns
// here. Everything the error path touches lives outside the frame setjmp saves.
template <typename Job>
bool run_thumbnail_job(std::vector<JOCTET>* result, std::size_t capacity, Job job) {
  auto codecs = std::make_unique<ThumbnailCodecs>();
  create_thumbnail_codecs(codecs.get(), result, capacity);
  volatile bool finished = false;  // read after a longjmp
  if (setjmp(codecs->errors.escape) == 0) {
    job(codecs.get());
    finished = true;
  }
  return destroy_thumbnail_codecs(codecs.get(), finished);
}
