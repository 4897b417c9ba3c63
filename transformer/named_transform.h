// One file transformed to a derived output name: the part of a run that orvex
// does for every input and orvelt for its only one.
#pragma once

#include <string>

#include "transformer/transcode.h"

namespace transformer {

struct NamedTransform {
  SecondParse second_parse;
  bool ask_before_overwrite;  // while the overwrite policy is Ask
  bool report_sizes;
};

// After the first parse into run_state.switches: derives the output name of
// input, refuses one that names the input, announces the file, opens both files,
// asks where how says so, transforms, reports sizes where how says so, and
// releases the codecs. False when the answer at the prompt skipped the file. Ends
// the run on any error.
bool transform_to_derived_name(CodecPair* codecs, const std::string& input,
                               const NamedTransform& how);

}  // namespace transformer
