// The user's break: Ctrl-C (SIGINT), SIGTERM and SIGHUP only raise a flag;
// the console lets the break take effect at its next output or key read by
// calling the handler that run control installed.
#pragma once

namespace dos {

using BreakHandler = void (*)();

void RaiseBreak();       // async-signal-safe
bool BreakRaised();
void ClearBreak();
void SetBreakHandler(BreakHandler handler);
// Called by the consoles before output and key reads: when the flag is up it
// is cleared and the handler runs (it does not return).
void CheckBreak();
// Ends the program as a break at a key read would (the end of piped input).
[[noreturn]] void BreakNow();

// While one is held, a raised break waits: CheckBreak lets it take effect
// only after the last hold has gone. For showing what has just been done;
// it must not be held across a key read, which would wait for a key.
class BreakHold {
 public:
  BreakHold();
  ~BreakHold();
  BreakHold(const BreakHold&) = delete;
  BreakHold& operator=(const BreakHold&) = delete;
};

}  // namespace dos
