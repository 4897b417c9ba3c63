// orvane's command line, one line of the input per argument: the parse, the count
// of file names after the switches, and the second parse.
#include <cstdint>

#include "fuzz/transformer_cycle.h"
#include "transformer/earlier/orvane_switches.h"

namespace {

using namespace transformer;

int orvane_cycle(j_compress_ptr destination, int argc, char** argv, int) {
  int file_index = parse_switches(kOrvane, destination, argc, argv, 0, false);
  int names_expected = shared_run.output_target != nullptr ? 1 : 2;
  if (argc - file_index != names_expected) show_build_usage(kOrvane, kFullUsage);
  begin_input(file_index, argv[file_index]);
  if (scan_script_is_local()) parse_switches(kOrvane, destination, argc, argv, 0, true);
  return file_index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prepare_program_run();
  start_program(ProgramKind::Orvane, "orvane", "orvane");
  reset_run_state(run_state);
  FuzzArguments arguments("orvane", data, size);
  InFolder in_work_folder(transformer_work_folder());
  try {
    run_cycle(orvane_cycle, arguments.argc(), arguments.argv(), 0);
  } catch (const RunEnded&) {
  }
  return 0;
}
