// Runs an image reader in-process, the way the compressor's driver does, and
// records what it delivered, what it said and the JPEG file it led to.
#pragma once

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "compressor/image_source.h"
#include "codec/addon_messages.h"
#include "codec/progress.h"
#include "tests/support/escaping_errors.h"

// A fatal error leaves the fields filled in so far as they are, so ok can be false while width,
// trace and the first rows in pixels are already set.
struct SourceRun {
  bool ok = false;
  int error_code = 0;     // the fatal message code; 0 when the image went through
  std::string message;    // its text
  std::string trace;      // trace lines, each ending in a line feed
  unsigned width = 0, height = 0;
  int components = 0;
  J_COLOR_SPACE color_space = JCS_UNKNOWN;
  int density_unit = 0, x_density = 0, y_density = 0;
  int extra_passes_total = 0, extra_passes_done = 0;  // with a progress monitor
  std::vector<unsigned char> pixels;  // rows as delivered, top first
  std::string jpeg;
  bool has_icc_profile = false;  // the reader set icc_profile
  std::string icc_profile;       // its icc_length bytes
};

struct SourceRunOptions {
  int trace_level = 0;
  bool progress = false;  // install a progress monitor (it draws on stderr)
  long max_memory = 4L << 20;  // keeps huge claimed images in temporary files
};

using OpenSource = ImageSource* (*)(j_compress_ptr cinfo);

namespace source_harness {

// A destination that collects the JPEG file in a string.
struct Destination {
  jpeg_destination_mgr pub;
  JOCTET buffer[4096];
  std::string* out;
};

inline void start_destination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = sizeof dest->buffer;
}

// libjpeg calls this when the buffer is full, so all 4096 bytes are taken without looking at
// free_in_buffer and the same buffer is offered again. TRUE tells the library to carry on rather
// than suspend.
inline boolean flush_destination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
  dest->out->append(reinterpret_cast<const char*>(dest->buffer), sizeof dest->buffer);
  start_destination(cinfo);
  return TRUE;
}

// Takes the filled part of the last buffer: with 4000 bytes still free, 96 are appended.
inline void end_destination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
  dest->out->append(reinterpret_cast<const char*>(dest->buffer),
                    sizeof dest->buffer - dest->pub.free_in_buffer);
}

// Everything the error path must reach lives here, outside the frame setjmp saves.
struct State {
  jpeg_compress_struct cinfo;
  EscapingErrors errors;
  ProgressMonitor monitor;
  Destination destination;
  std::FILE* file = nullptr;
};

inline void compress(State* state, OpenSource open, const SourceRunOptions& options,
                     SourceRun* run) {
  j_compress_ptr cinfo = &state->cinfo;
  auto common = reinterpret_cast<j_common_ptr>(cinfo);
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  if (options.progress) start_progress_display(common, &state->monitor, false);
  ImageSource* source = open(cinfo);
  source->file = state->file;
  (*source->start)(cinfo, source);
  jpeg_default_colorspace(cinfo);
  run->width = cinfo->image_width;
  run->height = cinfo->image_height;
  run->components = cinfo->input_components;
  run->color_space = cinfo->in_color_space;
  run->density_unit = cinfo->density_unit;
  run->x_density = cinfo->X_density;
  run->y_density = cinfo->Y_density;
  run->has_icc_profile = source->icc_profile != nullptr;
  if (run->has_icc_profile)
    run->icc_profile.assign(reinterpret_cast<const char*>(source->icc_profile), source->icc_length);
  else if (source->icc_length != 0)
    run->icc_profile = "a length without a profile";
  state->destination.pub.init_destination = start_destination;
  state->destination.pub.empty_output_buffer = flush_destination;
  state->destination.pub.term_destination = end_destination;
  state->destination.out = &run->jpeg;
  cinfo->dest = &state->destination.pub;
  jpeg_start_compress(cinfo, TRUE);
  std::size_t row_bytes = std::size_t{cinfo->image_width} * cinfo->input_components;
  while (cinfo->next_scanline < cinfo->image_height) {
    JDIMENSION rows = (*source->get_rows)(cinfo, source);
    for (JDIMENSION i = 0; i < rows; ++i)
      run->pixels.insert(run->pixels.end(), source->row_buffer[i],
                         source->row_buffer[i] + row_bytes);
    jpeg_write_scanlines(cinfo, source->row_buffer, rows);
  }
  (*source->finish)(cinfo, source);
  jpeg_finish_compress(cinfo);
  run->ok = true;
}

inline void protected_run(State* state, OpenSource open, const SourceRunOptions& options,
                          SourceRun* run) {
  if (setjmp(state->errors.escape) != 0) {
    run->message = state->errors.message;
    run->error_code = state->errors.pub.msg_code;
    return;
  }
  compress(state, open, options, run);
}

}  // namespace source_harness

inline SourceRun run_source(OpenSource open, const std::string& bytes,
                            const SourceRunOptions& options = {}) {
  SourceRun run;
  auto* state = new source_harness::State();
  state->cinfo.err = escaping_errors(&state->errors);
  keep_library_lines(&state->errors, &run.trace);
  jpeg_create_compress(&state->cinfo);
  install_addon_messages(&state->errors.pub);
  state->errors.pub.trace_level = options.trace_level;
  state->cinfo.mem->max_memory_to_use = options.max_memory;
  state->file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), state->file);
  std::rewind(state->file);
  source_harness::protected_run(state, open, options, &run);
  if (options.progress) {
    run.extra_passes_total = state->monitor.extra_passes_total;
    run.extra_passes_done = state->monitor.extra_passes_done;
  }
  jpeg_destroy_compress(&state->cinfo);
  std::fclose(state->file);
  delete state;
  return run;
}
