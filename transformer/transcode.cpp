#include "transformer/transcode.h"

#include "frontend/addon_messages.h"
#include "frontend/console.h"
#include "frontend/input_limits.h"
#include "frontend/output_files.h"
#include "frontend/printable_text.h"
#include "frontend/run_end.h"

namespace transformer {

void create_codecs(CodecPair* codecs) {
  codecs->source.err = jpeg_std_error(&codecs->source_errors);
  codecs->source_errors.output_message = print_library_message;
  jpeg_create_decompress(&codecs->source);
  install_addon_messages(&codecs->source_errors);  // the refusals of hostile inputs
  codecs->destination.err = jpeg_std_error(&codecs->destination_errors);
  codecs->destination_errors.output_message = print_library_message;
  jpeg_create_compress(&codecs->destination);
}

void share_settings_with_source(CodecPair* codecs) {
  codecs->source_errors.trace_level = codecs->destination_errors.trace_level;
  codecs->source.mem->max_memory_to_use = codecs->destination.mem->max_memory_to_use;
}

TransformJob job_from_switches(const TransformerSwitches& switches) {
  return {switches.copy_mode, switches.request};
}

// The order is the library's: markers are kept only if asked for before the header
// is read, a hostile frame is refused before anything is allocated for it,
// workspace arrays must be requested before the coefficients realize them, the
// switches go on after jpeg_copy_critical_parameters has set the defaults, and the
// kept markers and the transformed blocks go out between jpeg_write_coefficients
// and jpeg_finish_compress.
void transcode_file(CodecPair* codecs, std::FILE* input, std::FILE* output, TransformJob* job,
                    const SecondParse& second_parse, ProgressMonitor* monitor) {
  j_decompress_ptr source = &codecs->source;
  j_compress_ptr destination = &codecs->destination;
  if (monitor != nullptr)
    start_progress_display(reinterpret_cast<j_common_ptr>(destination), monitor);
  jpeg_stdio_src(source, input);
  request_marker_saving(source, job->copy_mode);
  jpeg_read_header(source, TRUE);
  refuse_input_beyond_limits(source, input);
  start_input_watch(source, &codecs->source_watch);
  plan_transform_workspace(source, &job->request);
  jvirt_barray_ptr* source_arrays = jpeg_read_coefficients(source);
  jpeg_copy_critical_parameters(source, destination);
  jvirt_barray_ptr* destination_arrays =
      adjust_transform_output(source, destination, source_arrays, &job->request);
  parse_switches(*second_parse.build, destination, second_parse.argc, second_parse.argv,
                 second_parse.last_done, true);
  jpeg_stdio_dest(destination, output);
  jpeg_write_coefficients(destination, destination_arrays);
  write_saved_markers(source, destination, job->copy_mode);
  execute_transform(source, destination, source_arrays, &job->request);
  jpeg_finish_compress(destination);
}

void finish_codecs(CodecPair* codecs) {
  jpeg_destroy_compress(&codecs->destination);
  jpeg_finish_decompress(&codecs->source);
  jpeg_destroy_decompress(&codecs->source);
}

void abandon_codecs(CodecPair* codecs) {
  jpeg_destroy_compress(&codecs->destination);
  jpeg_destroy_decompress(&codecs->source);
}

long codec_warnings(const CodecPair& codecs) {
  return codecs.source_errors.num_warnings + codecs.destination_errors.num_warnings;
}

File open_or_exit(const std::string& path, const char* mode, bool explain) {
  File file(open_file(path, mode));
  if (file) return file;
  report_file_failure("open", path, explain);
  end_run(1);
}

void require_output(const OutputFile& output, const std::string& path, bool explain) {
  if (output.stream() != nullptr) return;
  report_file_failure("open", path, explain);
  end_run(1);
}

void commit_or_exit(OutputFile& output, const std::string& path) {
  if (output.commit()) return;
  std::fprintf(stderr, "%s: can't write %s\n", shared_run.program_name.c_str(),
               printable_name(path).c_str());
  end_run(1);
}

}  // namespace transformer
