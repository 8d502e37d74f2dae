// The reader of VELMOR.CFG: the parms line, the parse, the list pass.
#pragma once

#include <string>

extern std::string parmsLine;      // max 255
extern bool firstLineIsParms;
extern bool offerSettingsSave;
// The full DOS path (drive and directory) of the file that the search
// found, fixed at start-up; "" when none was found.
extern std::string configFile;
// configFile was opened and read at start-up: parmsLine is its parms line
// (or the bare key) and the lists whose switch was on hold its elements.
extern bool configRead;

void ReadConfig();
