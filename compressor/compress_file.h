// The compressor's work on one input file.
#pragma once

namespace compressor {

// Compresses the first input name after argument index last_done and returns its
// index. Ends the run on command-line faults, an unreadable input, an unwritable
// output folder, GIF input and every reader or codec error; a same-name output, a
// "no" at the prompt, -existing skip and an output that cannot be created only skip
// the file, and all but the user's choices make the run fall short (status 2), as
// library warnings do. Under -keepgoing every failure but the command line's ends only
// the file (InputFailed).
int compress_one_file(int argc, char** argv, int last_done);

}  // namespace compressor
