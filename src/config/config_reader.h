// The reader of VELMOR.CFG: the parms line, the parse, the list pass.
#pragma once

#include "base/run_state.h"
#include "config/config_state.h"
#include "config/protected_list.h"

// A file that cannot be read sets runState.pendingWarning.
// The file is found and read on dos; its messages go to console.
void ReadConfig(dos::Dos& dos, dos::Console& console, ConfigState& config,
                ProtectedLists& lists, Settings& settings, TargetSet& targets,
                RunState& runState);
