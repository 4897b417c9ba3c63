// How a program ends its run before main returns: std::exit, unless a harness that
// runs the program's code in-process (a fuzz target) has put a hook of its own in.
#pragma once

// Ends the run with status. A hook must not return (it may throw, so that the
// frames it leaves are unwound, or longjmp); if it does, std::exit follows.
using RunEndHook = void (*)(int status);

// Ends the run with status through the hook, or std::exit when none is set.
[[noreturn]] void end_run(int status);

// Replaces how end_run ends the run; nullptr restores std::exit.
void set_run_end_hook(RunEndHook hook);
