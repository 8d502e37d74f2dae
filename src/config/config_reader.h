// The reader of VELMOR.CFG: the parms line, the parse, the list pass.
#pragma once

#include <string>

extern std::string parmsLine;      // max 255
extern bool firstLineIsParms;
extern bool offerSettingsSave;
extern std::string configFile;     // as the search found it; "" when none

void ReadConfig();
