// PLACEHOLDER: replaced by the settings module.
#include "settings/parser.h"
std::string parmsText;
std::string joinedCommandLine;
std::string ExtractWord(std::string_view, int) { return " "; }
void ReorderParms(std::string&) {}
void ParseParms() {}
