// The decompressor's usage text, chosen by topic.
#pragma once

// The topic of a missing input name: it selects no line, so only the pause shows.
constexpr int kMissingNameTopic = 3;

// Prints the lines of topic (0: the full usage; a letter: that switch's lines), the
// pause line, waits for a key and ends the program with status 1.
[[noreturn]] void show_decompressor_usage(int topic);
