// The break flag and the handler that makes a break take effect.
#include "platform/break_flag.h"

#include <csignal>
#include <cstdlib>

namespace dos {
namespace {
volatile std::sig_atomic_t breakRaised = 0;
BreakHandler breakHandler = nullptr;
}  // namespace

void RaiseBreak() { breakRaised = 1; }
bool BreakRaised() { return breakRaised != 0; }
void ClearBreak() { breakRaised = 0; }
void SetBreakHandler(BreakHandler handler) { breakHandler = handler; }

void CheckBreak() {
  if (breakRaised) BreakNow();
}

void BreakNow() {
  breakRaised = 0;
  if (breakHandler) breakHandler();
  std::abort();  // the handler never returns; without one there is no way on
}

}  // namespace dos
