// The break flag and the handler that makes a break take effect.
#include "platform/break_flag.h"

#include <atomic>
#include <cstdlib>

namespace dos {
namespace {
// Lock-free, so both async-signal-safe and safe to read from any thread.
std::atomic<int> breakRaised{0};
static_assert(std::atomic<int>::is_always_lock_free);
BreakHandler breakHandler = nullptr;
std::atomic<int> holds{0};
}  // namespace

void RaiseBreak() { breakRaised.store(1, std::memory_order_relaxed); }
bool BreakRaised() { return breakRaised.load(std::memory_order_relaxed) != 0; }
void ClearBreak() { breakRaised.store(0, std::memory_order_relaxed); }
void SetBreakHandler(BreakHandler handler) { breakHandler = handler; }

void CheckBreak() {
  if (BreakRaised() && holds.load(std::memory_order_relaxed) == 0) BreakNow();
}

BreakHold::BreakHold() { holds.fetch_add(1, std::memory_order_relaxed); }
BreakHold::~BreakHold() { holds.fetch_sub(1, std::memory_order_relaxed); }

void BreakNow() {
  ClearBreak();
  if (breakHandler) breakHandler();
  std::abort();  // the handler never returns; without one there is no way on
}

}  // namespace dos
