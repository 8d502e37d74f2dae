// The start-up sequence, the confirmation and the drive loop.
#pragma once

struct Run;

// Runs the program from its start to its end; never returns.
[[noreturn]] void RunProgram(Run& run);
