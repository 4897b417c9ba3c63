// orvelt's command line, one line of the input per argument, through its one
// cycle as far as the command line reaches: the parse, the input check, the output
// name with its folder test and same-file refusal, and the second parse.
#include <cstdint>
#include <string>

#include "fuzz/transformer_cycle.h"
#include "transformer/earlier/orvelt_switches.h"
#include "transformer/output_naming.h"

namespace {

using namespace transformer;

int orvelt_cycle(j_compress_ptr destination, int argc, char** argv, int) {
  int file_index = parse_switches(kOrvelt, destination, argc, argv, 0, false);
  if (file_index >= argc) show_build_usage(kOrvelt, kUsageLineOnly);
  const std::string input = argv[file_index];
  begin_input(file_index, input);
  const std::string output =
      derive_output_path(input, shared_run.output_target, run_state.switches);
  refuse_same_input_and_output(input, output);
  if (scan_script_is_local()) parse_switches(kOrvelt, destination, argc, argv, 0, true);
  return file_index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prepare_program_run();
  start_program(ProgramKind::Orvelt, "orvelt", "orvane");
  reset_run_state(run_state);
  FuzzArguments arguments("orvelt", data, size);
  InFolder in_work_folder(transformer_work_folder());
  try {
    run_cycle(orvelt_cycle, arguments.argc(), arguments.argv(), 0);
  } catch (const RunEnded&) {
  }
  return 0;
}
