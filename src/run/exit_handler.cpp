// PLACEHOLDER: replaced by the exit module.
#include "run/exit_handler.h"
#include "platform/instances.h"
#include <cstdlib>
void EndProgram(int exitCode) { dos::TheDos().Terminate(exitCode); std::abort(); }
void EndWithFailure(int number, unsigned, unsigned) { dos::TheDos().Terminate(number); std::abort(); }
void FatalError(std::string_view) { EndProgram(0); }
void ExitHandler(int) {}
void OnUserBreak() { EndProgram(255); }
void ResetExitHandler() {}
