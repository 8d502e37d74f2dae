// The files held back to be removed together: held in listing order with
// the walk's status lines behind them, removed in one batch, counted at
// once and shown step by step; what the end of the program cuts short of a
// batch is shown by the exit handler.
#include "scan/held_removals.h"

#include <exception>
#include <utility>

#include "output/console_helpers.h"
#include "platform/break_flag.h"
#include "scan/run.h"

namespace {

// At most this many steps (files, and the walk's lines behind them) are
// held back.
constexpr size_t kMostHeld = 64;

// A held file of a directory still walked stayed: one more entry there.
void CountStayed(HeldRemovals& held, uint64_t walk) {
  for (auto it = held.walks.rbegin(); it != held.walks.rend(); ++it) {
    if (it->walk == walk) {
      ++it->stayed;
      return;
    }
    if (it->walk < walk) return;  // that walk is over
  }
}

// Makes the removals of the waiting steps together, gives each file step
// its code and counts every removal made, before anything can end the run.
// A failure of the removals (which the host raises once those under way
// have ended) comes back, to be raised once what was made is shown.
std::exception_ptr MakeRemovals(Run& run) {
  HeldRemovals& held = run.held;
  std::vector<int> codes;
  std::exception_ptr failure;
  try {
    run.dos.DeleteHeld(held.deletions, codes);
  } catch (...) {
    failure = std::current_exception();
  }
  codes.resize(held.deletions.size(), dos::kNotStarted);
  held.deletions.clear();
  size_t next = 0;
  for (HeldStep& step : held.settling) {
    if (step.isLine) continue;
    step.code = codes[next++];
    if (step.code == dos::kOk) CountRemoved(run, step.item);
  }
  return failure;
}

// A removal made is shown with a break held off, so that a break comes
// only between whole steps and nothing removed goes unshown. A removal not
// made may lead to a key read (the pause of a write-protected disk, or the
// handler's own path when it was never started): a break may act there.
void ShowStep(Run& run, HeldStep& step) {
  if (step.isLine) {
    const dos::BreakHold hold;
    StatusLine(run.console, step.line, false);
    return;
  }
  if (step.code == dos::kOk) {
    const dos::BreakHold hold;
    ShowHeldFile(run, step.item, step.entry, step.code);
    return;
  }
  if (!ShowHeldFile(run, step.item, step.entry, step.code))
    CountStayed(run.held, step.walk);
}

}  // namespace

uint64_t BeginDirectoryWalk(HeldRemovals& held) {
  held.walks.push_back({++held.lastWalk, 0});
  return held.lastWalk;
}

uint64_t EndDirectoryWalk(HeldRemovals& held, uint64_t walk) {
  uint64_t stayed = 0;
  while (!held.walks.empty() && held.walks.back().walk >= walk) {
    if (held.walks.back().walk == walk) stayed = held.walks.back().stayed;
    held.walks.pop_back();
  }
  return stayed;
}

void HoldRemoval(Run& run, FoundItem& item, const dos::DirEntry& entry) {
  HeldRemovals& held = run.held;
  held.deletions.push_back(run.dos.HoldDeletion(item.fullPath));
  HeldStep& step = held.waiting.emplace_back();
  step.item = std::move(item);
  step.entry = entry;
  step.walk = held.walks.empty() ? 0 : held.walks.back().walk;
  if (held.waiting.size() >= kMostHeld) SettleRemovals(run);
}

bool HoldStatusLine(Run& run, const std::string& line) {
  HeldRemovals& held = run.held;
  if (held.waiting.empty()) return false;
  HeldStep& step = held.waiting.emplace_back();
  step.isLine = true;
  step.line = line;
  if (held.waiting.size() >= kMostHeld) SettleRemovals(run);
  return true;
}

void SettleRemovals(Run& run) {
  HeldRemovals& held = run.held;
  if (held.waiting.empty()) return;
  // An output that has failed, or a break, ends the run here: the batch
  // stays as it is, found and not removed.
  run.console.BeforeChange();
  held.settling.clear();
  held.settling.swap(held.waiting);
  held.shown = 0;
  const std::exception_ptr failure = MakeRemovals(run);
  // The cursor moves on only once a step is shown: a step cut short by the
  // end of the program is the exit handler's to show. After a failure only
  // the removals made are shown (with the lines between them), and then the
  // failure ends the run: nothing else is removed or asked about.
  while (held.shown < held.settling.size()) {
    const HeldStep& step = held.settling[held.shown];
    if (!failure || step.isLine || step.code == dos::kOk) {
      ShowStep(run, held.settling[held.shown]);
    }
    ++held.shown;
  }
  held.settling.clear();
  held.shown = 0;
  if (failure) std::rethrow_exception(failure);
}

void ShowRemovalsMade(Run& run) {
  HeldRemovals& held = run.held;
  while (held.shown < held.settling.size()) {
    const HeldStep& step = held.settling[held.shown++];
    if (!step.isLine && step.code == dos::kOk) ShowRemovedAtEnd(run, step.item);
  }
  held.settling.clear();
  held.shown = 0;
}
