// The reader of VELMOR.CFG: the parms line, the parse, the list pass.
#pragma once

#include "config/config_state.h"
#include "config/protected_list.h"

void ReadConfig(ConfigState& config, ProtectedLists& lists, Settings& settings,
                TargetSet& targets);
