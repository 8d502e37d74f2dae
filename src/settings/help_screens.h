// The usage and parms screens, and the parameter error.
#pragma once

#include <string_view>

#include "platform/console.h"

// Each writes to console.
void ShowUsage(dos::Console& console);
[[noreturn]] void ShowParmsHelp(dos::Console& console);
[[noreturn]] void ParameterError(dos::Console& console, std::string_view text);
