// The reader of VELMOR.CFG: the parms line, the parse, the list pass.
#pragma once

#include <string>

extern std::string parmsLine;      // max 255
extern bool firstLineIsParms;
extern bool offerSettingsSave;
extern std::string configFile;     // as the search found it; "" when none
// configFile was opened and read at start-up: parmsLine is its parms line
// (or the bare key) and the lists whose switch was on hold its elements.
extern bool configRead;

void ReadConfig();
