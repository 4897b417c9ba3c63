#include "transformer/transform_step.h"

#include <cstdio>

#include "frontend/console.h"
#include "frontend/file_names.h"

namespace transformer {

namespace {

// Whole kilobytes of 1024 bytes, rounded up, of how far the stream has got.
long kilobytes(std::FILE* file) { return (std::ftell(file) + 1023) / 1024; }

// The tail a name gets: "default" stands for the suffix the switches inferred; "OFF"
// keeps the name (nullptr).
const char* resolved_suffix(const TransformerSwitches& switches) {
  const char* tail = switches.tail;
  if (tail == nullptr || same_text_ignoring_case(tail, "default")) return switches.default_suffix;
  return same_text_ignoring_case(tail, "OFF") ? nullptr : tail;
}

}  // namespace

TransformStep::TransformStep(const Build& build)
    : build_(build), release_(&codecs_, build.shows_progress), second_parse_{&build, {}} {
  create_codecs(&codecs_);
}

int TransformStep::parse(int argc, char** argv, int last_done) {
  int file_index =
      parse_switches(build_, &codecs_.destination, &switches_, argc, argv, last_done, false);
  if (build_.names_output_pair)
    require_output_pair(argc, argv, file_index);
  else
    require_input(argc, argv, file_index);
  refuse_named_output_in_place();
  share_settings_with_source(&codecs_);
  second_parse_ = {&build_, {argc, argv, last_done}};
  return file_index;
}

void TransformStep::require_input(int argc, char** argv, int file_index) const {
  if (file_index < argc && !(build_.refuses_empty_name && argv[file_index][0] == '\0')) return;
  std::fprintf(stderr, "%s: specify at least one input file\n", shared_run.program_name.c_str());
  show_build_usage(build_, kUsageLineOnly);
}

// The output is the -outfile value, or else the second file name.
void TransformStep::require_output_pair(int argc, char** argv, int file_index) {
  const char* target = switches_.common.output_target;
  int names_expected = target != nullptr ? 1 : 2;
  if (argc - file_index != names_expected) {
    std::fprintf(stderr, "%s: must name one input and one output file\n",
                 shared_run.program_name.c_str());
    show_build_usage(build_, kFullUsage);
  }
  named_output_ = target != nullptr ? target : argv[file_index + 1];
}

// An output that replaces its input has no other name.
void TransformStep::refuse_named_output_in_place() const {
  if (!switches_.common.in_place) return;
  if (switches_.common.output_target == nullptr && switches_.tail == nullptr) return;
  std::fprintf(stderr, "%s: -inplace writes each output over its input: no -outfile or -tail\n",
               shared_run.program_name.c_str());
  show_build_usage(build_, kOutputTopic);
}

OutputRule TransformStep::output_rule() const {
  return {resolved_suffix(switches_), /*suffix_in_folder=*/switches_.tail != nullptr,
          /*input_read_in_folder=*/false, /*empty_target_is_none=*/false, named_output_,
          /*replaces_input=*/switches_.common.in_place};
}

void TransformStep::work(std::FILE* input, std::FILE* output) {
  TransformJob job = job_from_switches(switches_);
  transcode_file(&codecs_, input, output, &job, second_parse_,
                 build_.shows_progress ? &monitor_ : nullptr);
  if (build_.reports_sizes)
    print_file_line("\r             %ldk -> %ldk\n", kilobytes(input), kilobytes(output));
  finish_codecs(&codecs_);
}

}  // namespace transformer
