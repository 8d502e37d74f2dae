// PLACEHOLDER: replaced by the settings module.
#include "settings/help_screens.h"
#include "run/exit_handler.h"
void ShowUsage() {}
void ShowParmsHelp() { EndProgram(0); }
void ParameterError(std::string_view) { EndProgram(0); }
