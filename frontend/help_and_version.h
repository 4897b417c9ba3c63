// What --help and --version print, on standard output as the Unix convention has
// it: the program's usage followed by a section on the switches added beyond it,
// and the versions of the suite and of the codec library.
#pragma once

#include "frontend/usage_text.h"

// Prints usage's full text (as a run without arguments shows it), then the section
// on later switches that the running program takes, and ends the run with status 0.
[[noreturn]] void show_help(const UsageText& usage);

// Prints "<program> <suite version> (libjpeg API <n>, <library release>)", the
// program as its file is named, without the folder, and ends the run with status 0.
[[noreturn]] void show_version();
