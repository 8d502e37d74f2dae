// The reader of VELMOR.CFG: the parms line, the parse, the list pass.
#pragma once

#include "base/run_state.h"
#include "config/config_state.h"
#include "config/protected_list.h"

// A file that cannot be read sets runState.pendingWarning.
void ReadConfig(ConfigState& config, ProtectedLists& lists, Settings& settings,
                TargetSet& targets, RunState& runState);
