// PLACEHOLDER: replaced by the settings module.
#include "settings/settings.h"
Settings settings;
const std::string_view DefaultParms = " /Q- /N- /L+ /R+ /I+ /W+ /X+ /S- /F+ /D+ /M- /Z+ /E- /A- /O- /U- /Y- /V- /T+ /B+ /J+ /K+ /G- /C- /'- /\"- ";
bool SetSwitch(char, uint8_t, bool&) { return false; }
void NormaliseSettings() {}
