// The run state and the reset of every program-wide instance.
#include "run/run_state.h"

#include "config/config_writer.h"
#include "config/protected_list.h"
#include "output/line_list.h"
#include "settings/parser.h"
#include "settings/settings.h"
#include "settings/target_set.h"

void ResetProgramState() {
  report.Clear();
}
