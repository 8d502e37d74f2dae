// The start-up sequence, the confirmation and the drive loop.
#pragma once

// Runs the program from step 1 to the end; never returns.
[[noreturn]] void RunProgram();
