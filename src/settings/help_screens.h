// The usage and parms screens, and the parameter error.
#pragma once

#include <string_view>

void ShowUsage();
[[noreturn]] void ShowParmsHelp();
[[noreturn]] void ParameterError(std::string_view text);
