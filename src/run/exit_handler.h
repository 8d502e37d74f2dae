// Every end of the program passes through here.
#pragma once

#include <string_view>

// Ends the program with the exit code: runs ExitHandler, then the host ends
// the process. A call while the handler runs ends at once.
[[noreturn]] void EndProgram(int exitCode);
// A run-time failure (203: heap exhausted) at a location pair.
[[noreturn]] void EndWithFailure(int number, unsigned segment, unsigned offset);
[[noreturn]] void FatalError(std::string_view message);
void ExitHandler(int exitCode);
// Forgets that the handler ran (for tests that end the program repeatedly).
void ResetExitHandler();
// Installed as the console's break handler: "^C", a line end, exit 255.
void OnUserBreak();
