// The writer of VELMOR.CFG.
#pragma once

#include <string>
#include <string_view>

#include "config/config_format.h"
#include "config/config_state.h"
#include "config/protected_list.h"
#include "output/line_list.h"

void WriteListSection(ConfigState& config, ProtectedList& list,
                      std::string_view header);
// Without a file found at start-up the new one goes beside the executable
// (exePath). The report is written out first, to give the new file room.
// The file is on dos; its status lines go to console.
void RewriteConfig(dos::Dos& dos, dos::Console& console, ConfigState& config,
                   ProtectedLists& lists, std::string_view exePath,
                   PendingFile& report);
