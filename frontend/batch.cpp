#include "frontend/batch.h"

#include <algorithm>

#include "codec/progress.h"
#include "frontend/console.h"
#include "frontend/batch_arguments.h"
#include "frontend/input_cycle.h"
#include "frontend/input_tally.h"
#include "frontend/parallel_batch.h"
#include "frontend/switch_probe.h"
#include "frontend/run_end.h"
#include "platform/platform.h"

namespace {

// The status of a run that reached its end, after the line "<program>: N written,
// N skipped, N failed" when -keepgoing or -jobs was given, quiet or not.
int end_of_batch(const InputTally& tally, bool counted) {
  if (shared_run.keep_going || counted)
    print_message_line(shared_run.program_name + ": " + tally.summary());
  return tally.status();
}

// The workers the last input's switches ask for: 0 for none (no -jobs), one a core
// for -jobs 0.
unsigned workers_asked(const ProgramDefinition& program, int argc, char** argv,
                       const std::vector<ArgumentRole>& roles) {
  if (std::find(roles.begin(), roles.end(), ArgumentRole::Jobs) == roles.end()) return 0;
  for (int i = argc - 1; i > 0; --i) {
    if (!is_name(roles[i])) continue;
    int jobs = probe_switches(program, argc, argv, i).common.jobs;
    if (jobs < 0) return 0;
    return jobs == 0 ? available_cores() : static_cast<unsigned>(jobs);
  }
  return 0;
}

// The library's rule for which messages show (the first warning, every one from
// trace level 3, traces up to the level), with its warnings as messages about the
// input in hand and its traces as they are.
void emit_codec_message(j_common_ptr cinfo, int level) {
  jpeg_error_mgr* err = cinfo->err;
  if (level >= 0) {
    if (err->trace_level >= level) (*err->output_message)(cinfo);
    return;
  }
  if (err->num_warnings == 0 || err->trace_level >= 3) {
    char text[JMSG_LENGTH_MAX];
    (*err->format_message)(cinfo, text);
    print_input_message(text, text);
  }
  err->num_warnings++;
}

void fail_on_library_error(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  fail_input(Consequence::EndRun, text, [cinfo] { (*cinfo->err->output_message)(cinfo); });
}

}  // namespace

int run_batch(const ProgramDefinition& program, int argc, char** argv) {
  ArgumentList arguments(argc, argv);
  start_program(program.kind, arguments.argv()[0], program.fallback_name);
  argc = arguments.argc();
  argv = arguments.argv();
  if (argc < 2 && program.usage_without_arguments) program.show_usage(kFullUsage);
  return run_inputs(program, argc, argv);
}

int run_inputs(const ProgramDefinition& program, int argc, char** argv) {
  InputTally tally;
  BatchRecord record;
  BatchArguments arguments(program, argc, argv, &record.places);
  tally.count_skipped(arguments.earlier_outputs());
  argc = arguments.argc();
  argv = arguments.argv();
  record.roles = program.argument_roles(argc, argv);
  unsigned workers = program.reads_every_input ? workers_asked(program, argc, argv, record.roles) : 0;
  if (arguments.emptied()) return end_of_batch(tally, workers > 0);
  if (workers > 1) {
    bool whole = run_in_workers(program, argc, argv, &record, workers, &tally);
    int status = end_of_batch(tally, true);
    return whole ? status : 1;
  }
  int last_done = 0;
  do {
    InputResult result = run_one_input(program, argc, argv, last_done, &record);
    tally.count(result);
    last_done = result.index;
  } while (program.reads_every_input && last_done < argc - 1);
  return end_of_batch(tally, workers > 0);
}

void fail_input(Consequence consequence, const std::string& line,
                const std::function<void()>& report) {
  bool in_hand = shared_run.input_index != 0;
  if (messages_name_the_input())
    print_message_line(input_line(line));
  else
    report();
  if (consequence == Consequence::EndRun && !(shared_run.keep_going && in_hand)) end_run(1);
  throw InputFailed{};
}

jpeg_error_mgr* program_error_manager(jpeg_error_mgr* manager) {
  jpeg_std_error(manager);
  manager->error_exit = fail_on_library_error;
  manager->output_message = print_library_message;
  manager->emit_message = emit_codec_message;
  return manager;
}
