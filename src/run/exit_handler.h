// Every end of the program passes through here.
#pragma once

#include "base/exit_path.h"

void ExitHandler(int exitCode);
// Forgets that the handler ran (for tests that end the program repeatedly).
void ResetExitHandler();
// Installed as the console's break handler: "^C", a line end, exit 255.
void OnUserBreak();
