// The decompressor's per-file work.
#pragma once

namespace decompressor {

// Decodes the first input name after argument index last_done to the chosen output
// format and returns that name's index. A skipped file returns as well (all but a
// "no" at the prompt and -existing skip make the run fall short, as library warnings
// do); fatal errors (bad command line, bad JPEG or colour-map data, write errors) end
// the program; under -keepgoing every one but the command line's ends only the file
// (InputFailed).
int decompress_one_file(int argc, char** argv, int last_done);

}  // namespace decompressor
