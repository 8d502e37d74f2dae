// The reset of every program-wide instance.
#pragma once

#include "base/run_state.h"

// Puts every program-wide instance back into its state at program start
// (run state, settings, targets, lists, line buffers, totals, display flags),
// freeing what they hold. Used by the run sequence and by tests.
void ResetProgramState();
