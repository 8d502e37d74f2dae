// The writer of VELMOR.CFG.
#pragma once

#include <string_view>

#include "config/protected_list.h"

void WriteListSection(ProtectedList& list, std::string_view header);
void RewriteConfig();
