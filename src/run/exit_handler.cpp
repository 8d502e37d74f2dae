// The one way out of the program: the exit handler, the fatal error, the
// user's break and the run-time failures.
#include "run/exit_handler.h"

#include <cstdlib>
#include <string>

#include "base/text_limits.h"
#include "config/config_file.h"
#include "config/config_writer.h"
#include "config/protected_list.h"
#include "messages/messages.h"
#include "output/console_helpers.h"
#include "output/line_list.h"
#include "platform/instances.h"
#include "run/run_failures.h"
#include "run/run_state.h"
#include "scan/totals.h"
#include "settings/settings.h"

namespace {

constexpr int kUserBreakCode = 255;

bool handlerStarted = false;
bool breakEchoed = false;
bool breakLineEnded = false;

struct Failure {
  bool pending = false;
  int number = 0;
  unsigned segment = 0;
  unsigned offset = 0;
};
Failure failure;

void ShowFailure() {
  StatusLine("", true);
  if (failure.number == kFailureHeapOverflow) {
    StatusLine(msg::kHeapOverflow, true);
    return;
  }
  char text[256];
  WriteText(std::string_view(
      text, FormatInternalError(text, sizeof text, failure.number,
                                failure.segment, failure.offset)));
  WriteLineEnd();
}

}  // namespace

void EndProgram(int exitCode) {
  if (!handlerStarted) ExitHandler(exitCode);
  dos::TheConsole().Finish();
  dos::TheDos().Terminate(exitCode);
  std::abort();  // Terminate does not return
}

void EndWithFailure(int number, unsigned segment, unsigned offset) {
  failure = Failure{true, number, segment, offset};
  // A failure while the handler is at work is still reported, then the
  // program ends at once.
  if (handlerStarted) ShowFailure();
  EndProgram(number);
}

void FatalError(std::string_view message) {
  StatusLine(std::string(msg::kErrorPrefix) + Cut(message, 80), true);
  EndProgram(0);
}

void ExitHandler(int exitCode) {
  if (handlerStarted) return;
  handlerStarted = true;
  // An open VELMOR.CFG is closed; an unfinished rewrite is abandoned, so
  // the old file stays as it was.
  CloseConfigFile();
  if (failure.pending) {
    ShowFailure();
    return;
  }
  if (exitCode == kUserBreakCode) {
    StatusLine(msg::kUserBreakConsole, true);
    if (settings.reportDeleted && !runState.reportClosed)
      report.Add(msg::kUserBreakReport);
  }
  newConfig.Clear();
  FreeList(DontRemoveDirs);
  FreeList(DontRemoveFiles);
  FreeList(DontScan);
  if (runState.scanStarted)
    PrintTotals(std::string(msg::kAllFound) + runState.scopeText +
                    std::string(msg::kAllFoundTail),
                scanTotals);
  else
    WriteLineEnd();
}

// The console clears the break flag before it calls here. Another break can
// come at the echo or at its line end; the console lets it take effect
// before it writes anything, so the nested call finishes what is missing and
// each is written exactly once.
void OnUserBreak() {
  if (!breakEchoed) {
    WriteText(msg::kBreakEcho);
    breakEchoed = true;
  }
  if (!breakLineEnded) {
    WriteLineEnd();
    breakLineEnded = true;
  }
  EndProgram(kUserBreakCode);
}

void ResetExitHandler() {
  handlerStarted = false;
  breakEchoed = false;
  breakLineEnded = false;
  failure = Failure{};
}
