// PLACEHOLDER: replaced by the settings module.
#include "settings/target_set.h"
TargetSet targetSet;
ParserState parserState;
const std::string_view DefaultTargets = " BAK/! TMP/! ~?? /! $$$ SWP ";
void AddDrive(char) {}
bool DrivePresent(char) { return false; }
void AddExtMask(std::string_view, std::string_view) {}
void AddFileName(std::string_view) {}
void MergeMasks() {}
bool NothingToSearch() { return true; }
