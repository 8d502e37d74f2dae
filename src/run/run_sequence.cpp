// PLACEHOLDER: replaced by the run module.
#include "run/run_sequence.h"
#include "run/exit_handler.h"
#include "run/integrity.h"
void RunProgram() { EndProgram(SelfIntegrityIntact() ? 0 : 1); }
