// PLACEHOLDER: replaced by the config module.
#include "config/config_reader.h"
#include "settings/parser.h"
std::string parmsLine;
bool firstLineIsParms = false;
bool offerSettingsSave = false;
std::string configFile;
void ReadConfig() { ParseParms(); }
