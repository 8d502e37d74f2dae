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
#include "run/run_failures.h"
#include "scan/held_removals.h"
#include "scan/run.h"
#include "scan/totals.h"
#include "settings/settings.h"

namespace {

constexpr int kUserBreakCode = 255;

void ShowFailure(dos::Console& console, const ExitState& state) {
  StatusLine(console, "", true);
  if (state.failureNumber == kFailureHeapOverflow) {
    StatusLine(console, msg::kHeapOverflow, true);
    return;
  }
  char text[256];
  WriteText(console, std::string_view(
                         text, FormatInternalError(
                                   text, sizeof text, state.failureNumber,
                                   state.failureSegment, state.failureOffset)));
  WriteLineEnd(console);
}

}  // namespace

void ProgramExit::End(int exitCode) {
  if (!run_.exitState.handlerStarted) ExitHandler(run_, exitCode);
  run_.console.Finish();
  run_.dos.Terminate(exitCode);
  std::abort();  // Terminate does not return
}

void ProgramExit::Fail(int number, unsigned segment, unsigned offset) {
  ExitState& state = run_.exitState;
  state.failurePending = true;
  state.failureNumber = number;
  state.failureSegment = segment;
  state.failureOffset = offset;
  // A failure while the handler is at work is still reported, then the
  // program ends at once.
  if (state.handlerStarted) ShowFailure(run_.console, state);
  End(number);
}

// Another break can come at the echo or at its line end; the console lets
// it take effect before it writes anything, so the nested call finishes what
// is missing and each is written exactly once.
void ProgramExit::UserBreak() {
  ExitState& state = run_.exitState;
  if (!state.breakEchoed) {
    WriteText(run_.console, msg::kBreakEcho);
    state.breakEchoed = true;
  }
  if (!state.breakLineEnded) {
    WriteLineEnd(run_.console);
    state.breakLineEnded = true;
  }
  End(kUserBreakCode);
}

void ProgramExit::Fatal(std::string_view message) {
  // Removals that the error cut short of a batch come before it when they
  // need no report line (the report failed, or there is none); else the
  // exit handler shows them once the lists have freed the heap.
  if (!run_.settings.reportDeleted || run_.report.closed)
    ShowRemovalsMade(run_);
  StatusLine(run_.console, std::string(msg::kErrorPrefix) + Cut(message, 80),
             true);
  End(0);
}

void ExitHandler(Run& run, int exitCode) {
  if (run.exitState.handlerStarted) return;
  run.exitState.handlerStarted = true;
  // An open VELMOR.CFG is closed; an unfinished rewrite is abandoned, so
  // the old file stays as it was.
  CloseConfigFile(run.config.openConfig);
  if (run.exitState.failurePending) {
    ShowFailure(run.console, run.exitState);
    return;
  }
  run.config.newConfig.Clear();
  FreeList(run.lists.DontRemoveDirs);
  FreeList(run.lists.DontRemoveFiles);
  FreeList(run.lists.DontScan);
  // Removals that an end in the middle of a batch left unshown, before the
  // totals that count them; the lists are freed first, so that the report
  // finds room for their lines.
  ShowRemovalsMade(run);
  if (exitCode == kUserBreakCode) {
    StatusLine(run.console, msg::kUserBreakConsole, true);
    if (run.settings.reportDeleted && !run.report.closed)
      run.report.Add(msg::kUserBreakReport);
  }
  if (run.runState.scanStarted)
    PrintTotals(run,
                std::string(msg::kAllFound) + run.runState.scopeText +
                    std::string(msg::kAllFoundTail),
                run.scanTotals);
  else
    WriteLineEnd(run.console);
}
