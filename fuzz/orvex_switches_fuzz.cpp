// orvex's command line, one line of the input per argument, through every cycle of
// its driver as far as the command line reaches: the first parse, the input check,
// the output name with its folder test, same-file refusal and later-input skip, and
// the second parse with progressive mode and the scan script. Usage, refusals and
// the prompt's ends come back as RunEnded.
#include <cstdint>
#include <string>

#include "frontend/output_files.h"
#include "fuzz/transformer_cycle.h"
#include "transformer/orvex_switches.h"
#include "transformer/output_naming.h"

namespace {

using namespace transformer;

// transform_one_file up to the opening of the files.
int orvex_cycle(j_compress_ptr destination, int argc, char** argv, int last_done) {
  int file_index = parse_switches(kOrvex, destination, argc, argv, last_done, false);
  if (file_index >= argc || argv[file_index][0] == '\0') show_build_usage(kOrvex, kUsageLineOnly);
  const std::string input = argv[file_index];
  begin_input(file_index, input);
  const std::string output =
      derive_output_path(input, shared_run.output_target, run_state.switches);
  refuse_same_input_and_output(input, output);
  if (output_names_later_input(output, later_input_indexes(*kOrvex.table, argc, argv, file_index),
                               argc, argv))
    return file_index;
  if (scan_script_is_local()) parse_switches(kOrvex, destination, argc, argv, last_done, true);
  return file_index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prepare_program_run();
  start_program(ProgramKind::Orvex, "orvex", "orvex");
  reset_run_state(run_state);
  FuzzArguments arguments("orvex", data, size);
  InFolder in_work_folder(transformer_work_folder());
  int argc = arguments.argc();
  if (argc < 2) return 0;  // main shows the usage before any cycle
  try {
    for (int last_done = 0; last_done >= 0 && last_done < argc - 1;)
      last_done = run_cycle(orvex_cycle, argc, arguments.argv(), last_done);
  } catch (const RunEnded&) {
  }
  return 0;
}
