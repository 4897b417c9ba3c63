/*
 * Handles one input per call with fresh codecs, reading the switches again up to the first input
 * after last_done, and returns that input's index so that the caller can continue from it.
 */
#include "transformer/batch_driver.h"

#include <cstdio>

#include "frontend/console.h"
#include "transformer/named_transform.h"
#include "transformer/orvex_switches.h"

namespace transformer {

namespace {

int require_input(int argc, char** argv, int file_index) {
  if (file_index < argc && argv[file_index][0] != '\0') return file_index;
  std::fprintf(stderr, "%s: specify at least one input file\n", shared_run.program_name.c_str());
  show_build_usage(kOrvex, kUsageLineOnly);
}

}  // namespace

int transform_one_file(int argc, char** argv, int last_done) {
  CodecPair codecs;
  create_codecs(&codecs);
  int file_index = require_input(
      argc, argv, parse_switches(kOrvex, &codecs.destination, argc, argv, last_done, false));
  // Must follow the parsing, which stores the settings on the destination codec only.
  share_settings_with_source(&codecs);
  transform_to_derived_name(&codecs, argv[file_index],
                            {{&kOrvex, argc, argv, last_done},
                             /*ask_before_overwrite=*/true,
                             /*report_sizes=*/true});
  // Only ever set here, so one file's warning survives the files after it.
  if (codec_warnings(codecs) != 0) run_state.warned = true;
  return file_index;
}

}  // namespace transformer
