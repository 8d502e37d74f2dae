// What the configuration part of a run knows about VELMOR.CFG: where it is,
// what its parms line is, what the user said about it, and the open files.
#pragma once

#include <string>

#include "config/config_file.h"

struct ConfigState {
  std::string parmsLine;  // max 255
  bool firstLineIsParms = false;
  bool offerSettingsSave = false;
  // The full DOS path (drive and directory) of the file that the search
  // found, fixed at start-up; "" when none was found.
  std::string configFile;
  // configFile was opened and read at start-up: parmsLine is its parms line
  // (or the bare key) and the lists whose switch was on hold its elements.
  bool configRead = false;
  OpenConfig openConfig;
};
