// The workers that read directories ahead of the walk, and the window of
// what they have read and the walk has not yet taken.
//
// The walk is what every other thread waits for, so it is spared work:
// - the one lock is held only to move nodes between containers: slots are
//   made, views measured and handles closed outside it;
// - when the walk must take the lock it also takes the ready views that
//   follow in walk order, and takes those later without the lock;
// - sleeping workers are woken by whoever makes work for them, the walk
//   only when half of the window is free and never more than one at a
//   time: each woken worker wakes the next while there is work and room;
// - the views and handles a worker made are freed and closed by a worker
//   when the walk lets go of them (the graveyard);
// - work the walk shares out (Share) comes before any read ahead, and the
//   walk does its part of it rather than wait.
#include "platform/linux/read_ahead.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/break_flag.h"
#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/linux/dir_read.h"
#include "platform/linux/signals.h"

namespace dos {
namespace {

// The window's lock. It is held for a few hundred nanoseconds at a time, so
// a thread that finds it taken spins a little before it sleeps: a sleep and
// a wake-up cost far more than the wait.
class WindowLock {
 public:
  WindowLock() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  ~WindowLock() { pthread_mutex_destroy(&mutex_); }
  WindowLock(const WindowLock&) = delete;
  WindowLock& operator=(const WindowLock&) = delete;
  void lock() { pthread_mutex_lock(&mutex_); }
  void unlock() { pthread_mutex_unlock(&mutex_); }

 private:
  pthread_mutex_t mutex_;
};

enum class Phase { kQueued, kReading, kReady };

struct Slot {
  Phase phase = Phase::kQueued;
  uint64_t serial = 0;  // tells a slot from a later one of the same order
  std::shared_ptr<DirHandle> parent;
  uint64_t dev = 0;  // the parent's device: a mount point is not read ahead
  std::string host;
  std::shared_ptr<DirView> view;
  std::shared_ptr<DirHandle> handle;  // the directory's own
  uint64_t keyEpoch = 0;
  size_t bytes = 0;
};

using Slots = std::map<WalkOrder, Slot>;
using Orders = std::set<WalkOrder>;

// Slots with their queue entries, made or freed outside the lock and moved
// into or out of the window under it: the subdirectories of one directory
// to be queued (a batch), or what was taken out of the window (removed).
struct Nodes {
  Slots slots;
  Orders queued;
};
using Batch = Nodes;
using Removed = Nodes;

size_t BytesOf(const DirView& view) {
  size_t bytes = sizeof(DirView) + view.Capacity() * sizeof(ViewEntry);
  for (size_t i = 0; i < view.Size(); ++i) {
    const ViewEntry& entry = view.At(i);
    bytes += 2 * sizeof(uint32_t) + entry.hostName.capacity() + entry.dosName.capacity();
  }
  return bytes;
}

// What the walk lets go of that a reader made, handed to the readers to be
// freed: closing a directory and freeing a view's names cost the walk, which
// every other thread waits for, more than the hand-over.
class Graveyard {
 public:
  Graveyard() {
    views_.reserve(64);
    handles_.reserve(64);
  }
  void Bury(std::shared_ptr<DirView> view) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;  // freed here, as the lock goes
    views_.push_back(std::move(view));
    pending_.fetch_add(1, std::memory_order_relaxed);
  }
  void Bury(DirHandle* handle) {
    std::unique_ptr<DirHandle> owned(handle);
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    handles_.push_back(std::move(owned));
    pending_.fetch_add(1, std::memory_order_relaxed);
  }
  // Whether so much waits to be freed that the walk should wake a reader
  // for it (once, until a reader has cleared it): the views freed late
  // count against the memory of the window.
  bool WantsClearing() {
    return pending_.load(std::memory_order_relaxed) >= kClearAt &&
           !asked_.exchange(true, std::memory_order_relaxed);
  }
  // Frees what was handed over (by a reader, outside the window's lock).
  void Clear() {
    if (pending_.load(std::memory_order_relaxed) == 0) return;
    std::vector<std::shared_ptr<DirView>> views;
    std::vector<std::unique_ptr<DirHandle>> handles;
    views.reserve(64);
    handles.reserve(64);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      views.swap(views_);
      handles.swap(handles_);
      pending_.store(0, std::memory_order_relaxed);
      asked_.store(false, std::memory_order_relaxed);
    }
  }
  bool Pending() const { return pending_.load(std::memory_order_relaxed) != 0; }
  // No reader frees anything from now on: whoever lets go frees.
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }

 private:
  static constexpr size_t kClearAt = 16;
  std::mutex mutex_;
  bool closed_ = false;
  std::atomic<size_t> pending_{0};
  std::atomic<bool> asked_{false};
  std::vector<std::shared_ptr<DirView>> views_;
  std::vector<std::unique_ptr<DirHandle>> handles_;
};

// A view or handle made by a reader, which goes to the graveyard when its
// last owner lets go of it.
std::shared_ptr<DirView> BuriedWhenDone(std::shared_ptr<DirView> view,
                                        const std::shared_ptr<Graveyard>& grave) {
  DirView* raw = view.get();
  return std::shared_ptr<DirView>(
      raw, [grave, owner = std::move(view)](DirView*) mutable {
        grave->Bury(std::move(owner));
      });
}
std::shared_ptr<DirHandle> BuriedWhenDone(int fd,
                                          const std::shared_ptr<Graveyard>& grave) {
  return std::shared_ptr<DirHandle>(
      new DirHandle(fd), [grave](DirHandle* handle) { grave->Bury(handle); });
}

}  // namespace

// Work the walk shares out: the indices are taken in turn by whoever runs
// it; helpers counts the workers inside it, whom the walk waits for.
struct SharedWork {
  const std::function<void(size_t)>* work = nullptr;
  size_t count = 0;
  std::atomic<size_t> next{0};
  size_t helpers = 0;  // under the window's lock

  void RunAll() {
    for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next.fetch_add(1, std::memory_order_relaxed)) {
      (*work)(i);
    }
  }
  bool Waiting() const { return next.load(std::memory_order_relaxed) < count; }
};

struct ReadAhead::State {
  WindowLock mutex;
  std::condition_variable_any work;  // a slot queued, room made, or stop
  std::condition_variable_any done;  // a read finished
  std::condition_variable_any helped;  // a worker left the shared work
  SharedWork* shared = nullptr;        // the walk's, while it shares work out
  Slots slots;
  Orders queued;
  size_t held = 0;  // slots being read or ready
  size_t bytes = 0;
  std::atomic<uint64_t> serial{0};
  std::atomic<bool> stop{false};
  const WalkOrder* awaited = nullptr;  // the read under way the walk waits for
  size_t workers = 0;
  size_t sleepers = 0;  // workers waiting for work
  size_t wakeAt = 1;    // the free slots at which the walk wakes a worker
  // The walk's own: ready slots taken out of the window in one go, the next
  // in walk order, so that the walk takes most views without the lock; and
  // the order it took last. Touched only by the walk's thread.
  Slots mine;
  size_t mineBytes = 0;
  WalkOrder lastTaken;
  // The walk's slots stay counted in the window (held, bytes) until the
  // walk next takes the lock after it has let go of them: what is read
  // ahead, in the window or the walk's own, stays within the limits.
  size_t settleDirs = 0;
  size_t settleBytes = 0;
  CodePage cp;
  std::shared_ptr<MountTable> mounts;
  std::shared_ptr<Graveyard> grave = std::make_shared<Graveyard>();
  const KeyEpoch* keyReads;
  Limits limits;

  // Gives back what the walk has let go of (under the lock).
  void Settle() {
    held -= settleDirs;
    bytes -= settleBytes;
    settleDirs = settleBytes = 0;
  }
  // The walk lets go of one of its own slots.
  void LetGo(Slots::iterator at, Slots& removed) {
    mineBytes -= at->second.bytes;
    settleBytes += at->second.bytes;
    ++settleDirs;
    removed.insert(mine.extract(at));
  }

  bool HasRoom() const { return held < limits.dirs && bytes < limits.bytes; }
  size_t Room() const { return HasRoom() ? limits.dirs - held : 0; }
  bool WorkWaiting() const { return !queued.empty() && HasRoom(); }
  bool SharedWaiting() const { return shared != nullptr && shared->Waiting(); }

  // Takes a slot out of the window into removed, giving back what it held
  // (a slot being read is the worker's to give back).
  void Remove(Slots::iterator at, Removed& removed) {
    if (at->second.phase == Phase::kQueued) {
      removed.queued.insert(queued.extract(at->first));
    }
    if (at->second.phase == Phase::kReady) {
      --held;
      bytes -= at->second.bytes;
    }
    removed.slots.insert(slots.extract(at));
  }

  // Queues the subdirectories of the directory at order (those of the
  // batch not queued already); how many.
  size_t Splice(Batch& batch) {
    const size_t before = slots.size();
    slots.merge(batch.slots);
    // What is left in the batch was queued already.
    for (const auto& left : batch.slots) batch.queued.erase(left.first);
    queued.merge(batch.queued);
    return slots.size() - before;
  }

  // The next directory to read: in walk order; a single worker leaves the
  // first to the walk, so that the two read side by side.
  Orders::iterator Next() {
    auto next = queued.begin();
    if (workers == 1 && queued.size() > 1) ++next;
    return next;
  }
  // Whether one more sleeping worker should be woken for the work queued.
  bool ShouldWakeWorker() const { return sleepers > 0 && WorkWaiting(); }
  // The walk wakes a worker only when enough of the window is free.
  bool WalkShouldWake() const { return ShouldWakeWorker() && Room() >= wakeAt; }
  // Wakes the walk when it waits for this read (null: for any).
  void WakeWalk(const WalkOrder* finished) {
    if (awaited != nullptr && (finished == nullptr || *finished == *awaited)) {
      done.notify_one();
    }
  }
};

namespace {

// The subdirectories of view (on dev, not version-control ones) as slots
// to be read below parent.
Batch ChildrenOf(const WalkOrder& order, const std::shared_ptr<DirHandle>& parent,
                 uint64_t dev, const DirView& view, std::atomic<uint64_t>& serial) {
  Batch batch;
  WalkOrder child = order;
  child.push_back(0);
  for (size_t i = 0; i < view.Size(); ++i) {
    const ViewEntry& entry = view.At(i);
    if (entry.removed || entry.kind != EntryKind::kDirectory ||
        entry.shown.dev != dev || IsVersionControlDir(entry.hostName)) {
      continue;
    }
    child.back() = static_cast<uint32_t>(i);
    Slot& slot = batch.slots[child];
    slot.serial = serial.fetch_add(1, std::memory_order_relaxed) + 1;
    slot.parent = parent;
    slot.dev = dev;
    slot.host = entry.hostName;
    batch.queued.insert(child);
  }
  if (!batch.slots.empty()) view.PrepareIndex();
  return batch;
}

// Reads the subdirectory host of the directory open as parentFd, opened
// below it without following a link; null when it is a mount point (the
// walk looks at those itself) or cannot be read.
std::shared_ptr<DirView> ReadOne(int parentFd, const std::string& host,
                                 uint64_t dev, ReadAhead::State& s,
                                 std::shared_ptr<DirHandle>& handle) {
  const int fd = ::openat(parentFd, host.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  handle = BuriedWhenDone(fd, s.grave);
  struct stat st;
  if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_dev) != dev) {
    return nullptr;
  }
  std::shared_ptr<DirView> view;
  if (ReadDirView(fd, st, s.cp, *s.mounts, view, true) != kOk) return nullptr;
  return BuriedWhenDone(std::move(view), s.grave);
}

enum class Task { kStop, kRead, kShared };

// The sleeping workers that the walk wakes for work it shares out.
constexpr size_t kMostWoken = 5;

// Waits for work: a directory to read, which it takes, or the walk's shared
// work, which comes first. Shared work is claimed outside the lock, so what
// was waiting at one look may be gone at the next: each look decides.
Task TakeWork(ReadAhead::State& s, std::unique_lock<WindowLock>& lock,
              WalkOrder& order, Slot& job) {
  while (true) {
    if (s.stop) return Task::kStop;
    if (s.SharedWaiting()) return Task::kShared;
    if (s.WorkWaiting()) break;
    ++s.sleepers;
    s.work.wait(lock);
    --s.sleepers;
    if (s.grave->Pending()) {  // woken, maybe only to free
      lock.unlock();
      s.grave->Clear();
      lock.lock();
    }
  }
  if (BreakRaised()) {  // the program is ending: no more reads
    s.stop = true;
    s.work.notify_all();
    s.WakeWalk(nullptr);
    return Task::kStop;
  }
  auto next = s.Next();
  order = *next;
  s.queued.erase(next);
  Slot& slot = s.slots[order];
  slot.phase = Phase::kReading;
  ++s.held;
  job.serial = slot.serial;
  job.parent = std::move(slot.parent);
  job.host = std::move(slot.host);
  job.dev = slot.dev;
  job.keyEpoch = s.keyReads ? s.keyReads->Now() : 0;
  return Task::kRead;
}

// A worker's part of the walk's shared work (entered and left under the
// lock, run outside it).
void HelpWithShared(ReadAhead::State& s, std::unique_lock<WindowLock>& lock) {
  SharedWork& shared = *s.shared;
  ++shared.helpers;
  lock.unlock();
  shared.RunAll();
  lock.lock();
  if (--shared.helpers == 0) s.helped.notify_all();
}

void Work(std::shared_ptr<ReadAhead::State> state) {
  ReadAhead::State& s = *state;
  std::unique_lock<WindowLock> lock(s.mutex);
  while (true) {
    WalkOrder order;
    Slot job;
    const Task task = TakeWork(s, lock, order, job);
    if (task == Task::kStop) return;
    if (task == Task::kShared) {
      HelpWithShared(s, lock);
      continue;
    }
    const bool wakeNext = s.ShouldWakeWorker();
    lock.unlock();
    if (wakeNext) s.work.notify_one();
    s.grave->Clear();

    std::shared_ptr<DirHandle> handle;
    std::shared_ptr<DirView> view =
        ReadOne(job.parent->fd, job.host, job.dev, s, handle);
    job.parent.reset();
    Batch children;
    size_t bytes = 0;
    if (view) {
      children = ChildrenOf(order, handle, job.dev, *view, s.serial);
      bytes = BytesOf(*view);
    }

    lock.lock();
    if (s.stop) {
      lock.unlock();
      return;
    }
    --s.held;
    auto at = s.slots.find(order);
    if (at == s.slots.end() || at->second.serial != job.serial) {
      // No longer wanted: freed outside the lock, then on with the next.
      lock.unlock();
      view.reset();
      handle.reset();
      children = Batch();
      lock.lock();
      continue;
    }
    bool wake = false;
    if (!view) {
      s.slots.erase(at);  // left to the walk (the slot holds nothing now)
      s.WakeWalk(&order);
      lock.unlock();
      handle.reset();
      lock.lock();
      continue;
    }
    Slot& slot = at->second;
    slot.phase = Phase::kReady;
    slot.bytes = bytes;
    slot.keyEpoch = job.keyEpoch;
    slot.view = std::move(view);
    slot.handle = std::move(handle);
    ++s.held;
    s.bytes += bytes;
    // This worker takes the first of the children itself.
    if (s.Splice(children) > 1) wake = s.ShouldWakeWorker();
    s.WakeWalk(&order);
    if (wake || !children.slots.empty()) {
      lock.unlock();
      if (wake) s.work.notify_one();
      children = Batch();
      lock.lock();
    }
  }
}

}  // namespace

ReadAhead::ReadAhead(unsigned workers, CodePage cp,
                     std::shared_ptr<MountTable> mounts,
                     const KeyEpoch* keyReads, Limits limits)
    : state_(std::make_shared<State>()) {
  state_->cp = cp;
  state_->mounts = std::move(mounts);
  state_->keyReads = keyReads;
  state_->limits = limits;
  state_->workers = workers;
  state_->wakeAt = std::max<size_t>(1, limits.dirs / 2);
  // The workers take no signal: a break is the walk's thread's to see.
  const ProcessSignalsHeldOff held;
  for (unsigned i = 0; i < workers; ++i) std::thread(Work, state_).detach();
}

ReadAhead::~ReadAhead() { Stop(); }

void ReadAhead::Stop() {
  Removed removed;
  {
    std::lock_guard<WindowLock> lock(state_->mutex);
    State& s = *state_;
    s.stop = true;
    removed.slots.swap(s.slots);
    removed.queued.swap(s.queued);
    s.held = 0;
    s.bytes = 0;
    s.work.notify_all();
    s.done.notify_all();
  }
  state_->grave->Close();
  removed.slots.merge(state_->mine);
  state_->mineBytes = 0;
  state_->settleDirs = state_->settleBytes = 0;
}

void ReadAhead::Forget() {
  Removed removed;
  State& s = *state_;
  {
    std::lock_guard<WindowLock> lock(s.mutex);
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
void TakeRunAfter(ReadAhead::State& s, Slots::iterator at) {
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

ReadAhead::Taken TakeSlot(Slot& slot) {
  ReadAhead::Taken taken;
  if (slot.phase == Phase::kReady) {
    taken.view = std::move(slot.view);
    taken.keyEpoch = slot.keyEpoch;
    taken.handle = std::move(slot.handle);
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
  {
    std::lock_guard<WindowLock> lock(s.mutex);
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
  }
  if (wake) s.work.notify_one();
}

ReadAhead::Taken ReadAhead::Take(const WalkOrder& order, bool passing) {
  State& s = *state_;
  Taken taken;
  if (s.stop) return taken;
  Removed removed;
  if (passing) {
    s.lastTaken = order;
    DropMineUpTo(s, order, false, removed.slots);
  }
  if (s.grave->WantsClearing()) s.work.notify_one();
  if (auto at = s.mine.find(order); at != s.mine.end()) {
    taken = TakeSlot(at->second);
    s.LetGo(at, removed.slots);
    return taken;
  }
  bool wake = false;
  {
    std::unique_lock<WindowLock> lock(s.mutex);
    s.Settle();
    // The walk has passed everything before this directory.
    for (auto at = s.slots.begin();
         passing && at != s.slots.end() && at->first < order;) {
      auto next = std::next(at);
      s.Remove(at, removed);
      at = next;
    }
    auto at = s.slots.find(order);
    while (at != s.slots.end() && at->second.phase == Phase::kReading && !s.stop) {
      s.awaited = &order;
      s.done.wait(lock);
      s.awaited = nullptr;
      at = s.slots.find(order);
    }
    if (s.stop || at == s.slots.end()) return taken;
    taken = TakeSlot(at->second);
    auto after = std::next(at);
    s.Remove(at, removed);
    TakeRunAfter(s, after);
    wake = s.WalkShouldWake();
  }
  if (wake) s.work.notify_one();
  return taken;
}

void ReadAhead::Share(size_t count, const std::function<void(size_t)>& work) {
  State& s = *state_;
  SharedWork shared;
  shared.work = &work;
  shared.count = count;
  {
    std::lock_guard<WindowLock> lock(s.mutex);
    if (!s.stop && count > 1) {
      s.shared = &shared;
      // A few sleepers are woken (workers that finish a read join in too):
      // the removals shared here wait on the disk and on their directory's
      // lock, and more of them side by side only wait on each other.
      const size_t wake = std::min({count - 1, s.sleepers, kMostWoken});
      for (size_t woken = 0; woken < wake; ++woken) s.work.notify_one();
    }
  }
  shared.RunAll();
  std::unique_lock<WindowLock> lock(s.mutex);
  while (shared.helpers > 0) s.helped.wait(lock);
  if (s.shared == &shared) s.shared = nullptr;
}

}  // namespace dos
