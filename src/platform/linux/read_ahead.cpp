// The walk's side of the read-ahead pool: its start and stop, the views it
// takes, the directories it lists, and the work it shares out.
#include "platform/linux/read_ahead.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <thread>

#include "platform/linux/read_ahead_window.h"
#include "platform/linux/signals.h"

namespace dos {

using ahead::Batch;
using ahead::ChildrenOf;
using ahead::Phase;
using ahead::Removed;
using ahead::SharedWork;
using ahead::Slot;
using ahead::Slots;
using ahead::WindowLocked;

namespace {

// The pool grows with the tree: the first worker is started when this many
// directories are queued and not yet read, and one more each time that
// many more per running worker wait. A worker's start (its thread, stack
// and heap) costs about what the walk spends on a few small directories.
constexpr size_t kQueuedPerWorker = 8;
// Shared work of this many pieces or more starts the workers it wakes.
constexpr size_t kSharedToStart = 16;

}  // namespace

ReadAhead::Limits ReadAhead::LimitsFor(unsigned workers) {
  Limits limits;
  // The bytes of the views are bounded apart from this.
  limits.dirs = std::min<size_t>(16 + 8 * size_t{workers}, 192);
  return limits;
}

ReadAhead::ReadAhead(unsigned workers, CodePage cp,
                     std::shared_ptr<MountTable> mounts,
                     const KeyEpoch* keyReads, Limits limits,
                     std::function<void()> onTask, bool growWithTree)
    : state_(std::make_shared<State>(cp, std::move(mounts), keyReads, limits,
                                     workers, std::move(onTask))) {
  if (!growWithTree) StartWorkers(workers);
}

void ReadAhead::StartWorkers(size_t count) {
  State& s = *state_;
  count = std::min(count, s.MostWorkers() - s.started);
  if (count == 0 || s.stop) return;
  // The workers take no signal: a break is the walk's thread's to see.
  const ProcessSignalsHeldOff held;
  for (size_t i = 0; i < count; ++i) {
    std::thread(ahead::Work, state_).detach();
    ++s.started;
  }
}

void ReadAhead::GrowFor(size_t queued) {
  const State& s = *state_;
  const size_t most = s.MostWorkers();
  if (s.started >= most || queued < kQueuedPerWorker) return;
  // Readers that wait for the disk cost no CPU nor much start-up beside
  // that wait: once the disk is in play, all of them start.
  if (s.diskSeen.load(std::memory_order_relaxed)) {
    StartWorkers(most - s.started);
  } else if (queued >= kQueuedPerWorker * (s.started + 1)) {
    StartWorkers(1);
  }
}

ReadAhead::~ReadAhead() { Stop(); }

void ReadAhead::Stop() {
  Removed removed;
  State& s = *state_;
  {
    WindowLocked lock(s.mutex);
    s.stop = true;
    removed.slots.swap(s.slots);
    removed.queued.swap(s.queued);
    s.held = 0;
    s.reading = 0;
    s.bytes = 0;
    s.work.notify_all();
  }
  s.grave->Close();
  removed.slots.merge(s.mine);
  s.mineBytes = 0;
  s.settleDirs = s.settleBytes = 0;
}

void ReadAhead::Forget() {
  Removed removed;
  State& s = *state_;
  {
    WindowLocked lock(s.mutex);
    for (auto at = s.slots.begin(); at != s.slots.end();) {
      auto next = std::next(at);
      s.Remove(at, removed);
      at = next;
    }
    while (!s.mine.empty()) s.LetGo(s.mine.begin(), removed.slots);
    s.Settle();
  }
}

namespace {

// Drops the walk's own slots up to order (through it when inclusive).
void DropMineUpTo(ReadAhead::State& s, const WalkOrder& order, bool inclusive,
                  Slots& removed) {
  auto end = inclusive ? s.mine.upper_bound(order) : s.mine.lower_bound(order);
  for (auto at = s.mine.begin(); at != end;) {
    auto next = std::next(at);
    s.LetGo(at, removed);
    at = next;
  }
}

// Moves the ready slots that follow order in the window, up to the first
// that is not ready, into the walk's own (half of the window at most).
void TakeRunAfter(ReadAhead::State& s, Slots::iterator at) REQUIRES(s.mutex) {
  const size_t most = std::max<size_t>(1, s.limits.dirs / 2);
  size_t moved = 0;
  while (at != s.slots.end() && at->second.phase == Phase::kReady &&
         moved < most && s.mineBytes < s.limits.bytes / 2) {
    auto next = std::next(at);
    s.mineBytes += at->second.bytes;
    s.mine.insert(s.slots.extract(at));
    ++moved;
    at = next;
  }
}

// What the walk takes of a slot; a failure of its read goes to failure.
ReadAhead::Taken TakeSlot(Slot& slot, std::exception_ptr& failure) {
  ReadAhead::Taken taken;
  if (slot.phase == Phase::kReady) {
    taken.view = std::move(slot.view);
    taken.keyEpoch = slot.keyEpoch;
    taken.handle = std::move(slot.handle);
    failure = std::move(slot.failure);
  }
  return taken;
}

}  // namespace

void ReadAhead::Listed(const std::shared_ptr<DirHandle>& dir, uint64_t dev,
                       const WalkOrder& order, const DirView* view) {
  State& s = *state_;
  if (s.stop) return;
  Removed removed;
  DropMineUpTo(s, order, true, removed.slots);
  // Take has passed the window up to this order already, unless the walk
  // lists a directory it did not take, or there are children to queue.
  if (view == nullptr && order == s.lastTaken) return;
  Batch children;
  if (view != nullptr) children = ChildrenOf(order, dir, dev, *view, s.serial);
  bool wake = false;
  size_t queued = 0;
  {
    WindowLocked lock(s.mutex);
    if (s.stop) return;
    s.Settle();
    // The walk has passed everything up to this directory.
    for (auto at = s.slots.begin(); at != s.slots.end() && at->first <= order;) {
      auto next = std::next(at);
      s.Remove(at, removed);
      at = next;
    }
    if (view != nullptr) s.Splice(children);
    wake = s.WalkShouldWake();
    queued = s.queued.size();
  }
  if (wake) s.work.notify_one();
  if (view != nullptr) GrowFor(queued);
}

ReadAhead::Taken ReadAhead::Take(const WalkOrder& order, bool passing) {
  State& s = *state_;
  Taken taken;
  if (s.stop) return taken;
  Removed removed;
  std::exception_ptr failure;
  if (passing) {
    s.lastTaken = order;
    DropMineUpTo(s, order, false, removed.slots);
  }
  if (s.grave->WantsClearing()) s.work.notify_one();
  if (auto at = s.mine.find(order); at != s.mine.end()) {
    taken = TakeSlot(at->second, failure);
    s.LetGo(at, removed.slots);
    if (failure) std::rethrow_exception(failure);
    return taken;
  }
  bool wake = false;
  {
    WindowLocked lock(s.mutex);
    s.Settle();
    // The walk has passed everything before this directory.
    for (auto at = s.slots.begin();
         passing && at != s.slots.end() && at->first < order;) {
      auto next = std::next(at);
      s.Remove(at, removed);
      at = next;
    }
    // A read under way is left to its reader, which may be waiting for a
    // CPU on a busy machine: the walk reads the directory itself.
    auto at = s.slots.find(order);
    if (s.stop || at == s.slots.end()) return taken;
    taken = TakeSlot(at->second, failure);
    auto after = std::next(at);
    s.Remove(at, removed);
    TakeRunAfter(s, after);
    wake = s.WalkShouldWake();
  }
  if (wake) s.work.notify_one();
  if (failure) std::rethrow_exception(failure);
  return taken;
}

void ReadAhead::Share(size_t count, const std::function<void(size_t)>& work,
                      size_t mostHelpers) {
  State& s = *state_;
  if (count >= kSharedToStart && s.started < mostHelpers) {
    StartWorkers(mostHelpers - s.started);
  }
  SharedWork shared(work, count);
  {
    WindowLocked lock(s.mutex);
    if (!s.stop && count > 1) {
      s.shared = &shared;
      // A few sleepers are woken (workers that finish a read join in too).
      const size_t wake = std::min({count - 1, s.sleepers, mostHelpers});
      for (size_t woken = 0; woken < wake; ++woken) s.work.notify_one();
    }
  }
  shared.RunAll(nullptr);
  {
    // No worker is inside the work, nor can one enter it, once this returns:
    // shared and work live in this frame.
    WindowLocked lock(s.mutex);
    while (s.helpers > 0) s.helped.wait(s.mutex);
    if (s.shared == &shared) s.shared = nullptr;
  }
  shared.RaiseFailure();
}

}  // namespace dos
