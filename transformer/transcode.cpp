#include "transformer/transcode.h"

#include <cstdio>

#include "codec/addon_messages.h"
#include "codec/input_limits.h"
#include "frontend/batch.h"
#include "transformer/engine/coefficient_range.h"
#include "transformer/metadata/orientation.h"
#include "transformer/output_coding.h"

namespace transformer {

void create_codecs(CodecPair* codecs) {
  codecs->exif_warnings = 0;
  codecs->source.err = program_error_manager(&codecs->source_errors);
  jpeg_create_decompress(&codecs->source);
  install_addon_messages(&codecs->source_errors);  // the refusals of hostile inputs
  codecs->destination.err = program_error_manager(&codecs->destination_errors);
  jpeg_create_compress(&codecs->destination);
}

CodecPairRelease::~CodecPairRelease() {
  jpeg_destroy_compress(&codecs_->destination);
  jpeg_destroy_decompress(&codecs_->source);
  // reads only the error manager, which outlives the object
  if (wipes_percent_)
    end_progress_display(reinterpret_cast<j_common_ptr>(&codecs_->destination), shared_run.quiet);
}

void share_settings_with_source(CodecPair* codecs) {
  codecs->source_errors.trace_level = codecs->destination_errors.trace_level;
  codecs->source.mem->max_memory_to_use = codecs->destination.mem->max_memory_to_use;
}

TransformJob job_from_switches(const TransformerSwitches& switches) {
  // A photo turned upright or replaced in place must keep its EXIF block, profile
  // and XMP unless the user said otherwise.
  bool keeps_markers = switches.autorotate || switches.common.in_place;
  MarkerCopyMode copy_mode =
      keeps_markers && !switches.copy_mode_given ? MarkerCopyMode::All : switches.copy_mode;
  MarkerEdits edits = mends_for(switches.request);
  edits.strip_gps = switches.strip_gps;
  return {copy_mode, switches.request, switches.autorotate, switches.crop, edits,
          switches.smallest, /*keeps_input_coding=*/keeps_markers,
          switches.progressive || switches.scan_script_path != nullptr};
}

namespace {

// The transform that makes the file upright by its EXIF orientation, edge strips
// trimmed, and the edits that make its metadata say so.
void choose_upright(CodecPair* codecs, TransformJob* job) {
  UprightChoice choice = choose_upright_transform(&codecs->source);
  if (choice.problem != ExifProblem::None) {
    warn_about_exif(choice.problem, ExifConsequence::TakenAsUpright);
    ++codecs->exif_warnings;
  }
  job->request.kind = choice.kind;
  job->request.trim_edges = true;
  job->edits.reset_orientation = true;
}

// The crop's region on the frame of this file's transform; one that starts outside
// it is refused as a bad switch value is.
void place_crop(j_decompress_ptr source, TransformJob* job, const Build& build) {
  TransformFrame frame = transform_frame(source, job->request);
  if (resolve_crop_region(job->crop.region, frame, &job->request)) return;
  const std::string message = crop_outside_message(job->crop.value, frame);
  fail_input(Consequence::EndRun, message, [&] {
    std::fprintf(stderr, "%s: %s\n", shared_run.program_name.c_str(), message.c_str());
    show_build_usage(build, kImageTopic);
  });
}

}  // namespace

// The order is the library's: markers are kept only if asked for before the header
// is read, a hostile frame is refused before anything is allocated for it, the
// upright kind and the crop's place need the header, workspace arrays must be
// requested before the coefficients realize them, the switches go on after
// jpeg_copy_critical_parameters has set the defaults, and the kept markers and the
// transformed blocks go out between jpeg_write_coefficients and jpeg_finish_compress.
void transcode_file(CodecPair* codecs, std::FILE* input, std::FILE* output, TransformJob* job,
                    const SecondParse& second_parse, ProgressMonitor* monitor) {
  j_decompress_ptr source = &codecs->source;
  j_compress_ptr destination = &codecs->destination;
  if (monitor != nullptr)
    start_progress_display(reinterpret_cast<j_common_ptr>(destination), monitor, shared_run.quiet);
  jpeg_stdio_src(source, input);
  request_marker_saving(source, markers_to_save(*job));
  if (job->autorotate) keep_exif_for_reading(source);
  jpeg_read_header(source, TRUE);
  refuse_input_beyond_limits(source, input, shared_run.input_limits);
  start_input_watch(source, &codecs->source_watch, shared_run.input_limits.scan_limit);
  if (job->autorotate) choose_upright(codecs, job);
  if (job->crop.given) place_crop(source, job, *second_parse.build);
  plan_transform_workspace(source, &job->request);
  jvirt_barray_ptr* source_arrays = jpeg_read_coefficients(source);
  jpeg_copy_critical_parameters(source, destination);
  jvirt_barray_ptr* destination_arrays =
      adjust_transform_output(source, destination, source_arrays, &job->request);
  TransformerSwitches reparsed;
  const ParsePosition& at = second_parse.position;
  parse_switches(*second_parse.build, destination, &reparsed, at.argc, at.argv, at.last_done,
                 true);
  OutputCoding coding =
      choose_output_coding(codecs, job, source_arrays, destination_arrays, input);
  if (coding.input_is_output) return copy_input(source, input, output);
  jpeg_stdio_dest(destination, output);
  jpeg_write_coefficients(destination, destination_arrays);
  codecs->exif_warnings +=
      write_saved_markers(source, destination, job->copy_mode, job->edits, job->request);
  if (!coding.transformed) execute_transform(source, destination, source_arrays, &job->request);
  refuse_uncodable_coefficients(source, destination, destination_arrays);
  jpeg_finish_compress(destination);
}

void finish_codecs(CodecPair* codecs) {
  jpeg_destroy_compress(&codecs->destination);
  jpeg_finish_decompress(&codecs->source);
  jpeg_destroy_decompress(&codecs->source);
}

long codec_warnings(const CodecPair& codecs) {
  return codecs.source_errors.num_warnings + codecs.destination_errors.num_warnings +
         codecs.exif_warnings;
}

}  // namespace transformer
