/*
 * Starts a one-input run in a fixed order: codecs are created before switches are parsed into the
 * destination, whose settings reach the source only afterwards.
 */
#include "transformer/earlier/single_file_run.h"

namespace transformer {

int start_single_file_run(ProgramKind kind, const char* fallback, ArgumentList& arguments,
                          CodecPair* codecs, const Build& build) {
  start_program(kind, arguments.argv()[0], fallback);
  create_codecs(codecs);
  int file_index =
      parse_switches(build, &codecs->destination, arguments.argc(), arguments.argv(), 0, false);
  share_settings_with_source(codecs);
  return file_index;
}

}  // namespace transformer
