// The switches of a run without a configuration file, as the parms line
// that the parser reads first (and that the help screen shows).
#pragma once

#include <string_view>

inline constexpr std::string_view DefaultParms =
    " /Q- /N- /L+ /R+ /I+ /W+ /X+ /S- /F+ /D+ /M- /Z+ /E- /A- /O- /U- /Y- "
    "/V- /T+ /B+ /J+ /K+ /G- /C- /'- /\"- ";
