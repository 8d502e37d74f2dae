// The state that the walk and the read-ahead workers share: the window of
// directories queued, being read and ready (slots by walk order), the
// walk's own run of ready slots taken out of it, the work the walk shares
// out, and the graveyard. Internal to the pool (read_ahead*.cpp).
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
// None of these decides what the walk sees: it waits for no reader (a read
// under way is left to its reader, and the walk reads that directory
// itself), takes a view only after its own checks (view_cache), and reads a
// directory itself when nothing is ready; a worker left asleep or never
// started costs time, never a result.
//
// A failure on a worker (an exception of a read or of a piece of shared
// work) is caught there and carried to the walk's thread as a value: in
// the slot of the directory being read, raised by Take when the walk takes
// that directory; in the shared work, raised by Share once every helper has
// left it. No exception ever leaves a worker's loop.
//
// Which lock guards what: each field below says it, and clang checks it
// (-Wthread-safety); a field without a guard says why it needs none.
#pragma once

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/code_page.h"
#include "platform/key_epoch.h"
#include "platform/linux/dir_handle.h"
#include "platform/linux/dir_view.h"
#include "platform/linux/mount_table.h"
#include "platform/linux/read_ahead.h"
#include "platform/linux/read_ahead_graveyard.h"
#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace dos {
namespace ahead {

// The window's lock. It is held for a few hundred nanoseconds at a time, so
// a thread that finds it taken spins a little before it sleeps: a sleep and
// a wake-up cost far more than the wait. The C library's own spin (a
// hundred tries) is too short with a dozen readers at the lock: the walk's
// thread went to sleep on it some 400 times in a listing of 9,000
// directories. It excludes as any mutex does.
class CAPABILITY("mutex") WindowLock {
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
  void lock() ACQUIRE() {
    for (int spin = 0; spin < kSpins; ++spin) {
      if (pthread_mutex_trylock(&mutex_) == 0) return;
      Relax();
    }
    pthread_mutex_lock(&mutex_);
  }
  void unlock() RELEASE() { pthread_mutex_unlock(&mutex_); }

 private:
  // Tries before the lock sleeps: some microseconds.
  static constexpr int kSpins = 200;
  static void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  pthread_mutex_t mutex_;
};
using WindowLocked = Locked<WindowLock>;

enum class Phase { kQueued, kReading, kReady };

// One directory of the window. A plain record that moves between
// containers: in the window it is under the window's lock; in a batch, in
// what was removed, in the walk's own run or as a worker's job it is that
// one thread's.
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
  // Ready with no view: the read failed by this exception, which the walk
  // raises when it takes the directory.
  std::exception_ptr failure;
};

using Slots = std::map<WalkOrder, Slot>;
using Orders = std::set<WalkOrder>;

// Slots with their queue entries, made or freed outside the lock and moved
// into or out of the window under it: the subdirectories of one directory
// to be queued (a batch), or what was taken out of the window (removed).
// The thread's that holds them.
struct Nodes {
  Slots slots;
  Orders queued;
};
using Batch = Nodes;
using Removed = Nodes;

// Work the walk shares out: the indices are taken in turn by whoever runs
// it, so each runs once. The first failure of any index is kept and no
// index is started after it; the walk raises it once every helper has left
// (the window's State counts them).
class SharedWork {
 public:
  SharedWork(const std::function<void(size_t)>& work, size_t count)
      : work_(work), count_(count) {}
  SharedWork(const SharedWork&) = delete;
  SharedWork& operator=(const SharedWork&) = delete;

  // Runs indices until none is left; beforeEach, when given, before each
  // (a worker's test hook). Never throws.
  void RunAll(const std::function<void()>* beforeEach) EXCLUDES(mutex_) {
    for (size_t i = next_.fetch_add(1, std::memory_order_relaxed); i < count_;
         i = next_.fetch_add(1, std::memory_order_relaxed)) {
      try {
        if (beforeEach != nullptr && *beforeEach) (*beforeEach)();
        work_(i);
      } catch (...) {
        Fail(std::current_exception());
      }
    }
  }
  bool Waiting() const { return next_.load(std::memory_order_relaxed) < count_; }
  // On the walk's thread, once no helper is left: the failure, raised.
  void RaiseFailure() EXCLUDES(mutex_) {
    std::exception_ptr failure;
    {
      MutexLock lock(mutex_);
      failure = failure_;
    }
    if (failure) std::rethrow_exception(failure);
  }

 private:
  void Fail(std::exception_ptr failure) EXCLUDES(mutex_) {
    next_.store(count_, std::memory_order_relaxed);  // nothing more starts
    MutexLock lock(mutex_);
    if (!failure_) failure_ = std::move(failure);
  }

  // Written once, before the work is shared.
  const std::function<void(size_t)>& work_;
  const size_t count_;
  std::atomic<size_t> next_{0};
  Mutex mutex_;
  std::exception_ptr failure_ GUARDED_BY(mutex_);
};

}  // namespace ahead

struct ReadAhead::State {
  State(CodePage cp, std::shared_ptr<MountTable> mounts, const KeyEpoch* keyReads,
        Limits limits, unsigned workers, std::function<void()> onTask)
      : workers(workers),
        wakeAt(std::max<size_t>(1, limits.dirs / 2)),
        cp(cp),
        mounts(std::move(mounts)),
        keyReads(keyReads),
        limits(limits),
        onTask(std::move(onTask)) {}

  ahead::WindowLock mutex;
  // Condition variables are safe to use from any thread; each is waited on
  // with mutex held.
  std::condition_variable_any work;    // a slot queued, room made, or stop
  std::condition_variable_any helped;  // a worker left the shared work
  ahead::SharedWork* shared GUARDED_BY(mutex) = nullptr;  // the walk's, while shared
  size_t helpers GUARDED_BY(mutex) = 0;  // workers inside *shared
  ahead::Slots slots GUARDED_BY(mutex);
  ahead::Orders queued GUARDED_BY(mutex);
  size_t held GUARDED_BY(mutex) = 0;  // slots being read or ready
  size_t bytes GUARDED_BY(mutex) = 0;
  size_t reading GUARDED_BY(mutex) = 0;    // slots being read
  size_t viewBytes GUARDED_BY(mutex) = 0;  // the largest view of late (ReadEnded)
  std::atomic<uint64_t> serial{0};  // atomic: slots are numbered outside the lock
  // Atomic: the walk looks at it without the lock; it is set under the lock,
  // so that a worker that sees it clear there takes no job after a Stop.
  std::atomic<bool> stop{false};
  // Atomic: set by a reader whose read went to the disk (the directory
  // was not in the page cache), looked at by the walk as the pool grows.
  std::atomic<bool> diskSeen{false};
  size_t sleepers GUARDED_BY(mutex) = 0;  // workers waiting for work
  // Written once, before the threads start.
  const size_t workers;
  const size_t wakeAt;  // the free slots at which the walk wakes a worker
  const CodePage cp;
  const std::shared_ptr<MountTable> mounts;  // safe from any thread itself
  const KeyEpoch* const keyReads;  // read only for a job taken before stop
  const Limits limits;
  const std::function<void()> onTask;  // a test's hook; empty in the programs
  const std::shared_ptr<ahead::Graveyard> grave = std::make_shared<ahead::Graveyard>();
  // The walk's own, touched only by the walk's thread (so no lock): ready
  // slots taken out of the window in one go, the next in walk order, so
  // that the walk takes most views without the lock; and the order it
  // took last.
  ahead::Slots mine;
  size_t mineBytes = 0;
  WalkOrder lastTaken;
  size_t started = 0;  // workers started so far
  // The most workers to start: the pool's size, or its size on the disk
  // once a read has gone to the disk, since a reader waiting for the disk
  // leaves its CPU to the others.
  bool GrowsOnDisk() const { return limits.diskWorkers > workers; }
  size_t MostWorkers() const {
    return GrowsOnDisk() && diskSeen.load(std::memory_order_relaxed) ? limits.diskWorkers
                                                                      : workers;
  }
  // The walk's slots stay counted in the window (held, bytes) until the
  // walk next takes the lock after it has let go of them: what is read
  // ahead, in the window or the walk's own, stays within the limits. The
  // walk's thread's alone, like mine.
  size_t settleDirs = 0;
  size_t settleBytes = 0;

  // Gives back what the walk has let go of.
  void Settle() REQUIRES(mutex) {
    held -= settleDirs;
    bytes -= settleBytes;
    settleDirs = settleBytes = 0;
  }
  // The walk lets go of one of its own slots.
  void LetGo(ahead::Slots::iterator at, ahead::Slots& removed) {
    mineBytes -= at->second.bytes;
    settleBytes += at->second.bytes;
    ++settleDirs;
    removed.insert(mine.extract(at));
  }

  // A read has ended with a view of this many bytes (0 for none). The
  // size a read under way is taken for is the largest of late, let down by
  // a sixty-fourth at each read: where big directories stand among small
  // ones (a project beside its few nested caches), an average would count
  // the next big read as a small one and let a dozen of them start at once.
  void ReadEnded(size_t viewSize) REQUIRES(mutex) {
    --held;
    --reading;
    viewBytes = std::max(viewSize, viewBytes - viewBytes / 64);
  }

  // The reads under way count as views of the size of those of late: a
  // tree of big directories has fewer of them read at once (two at least),
  // so that what the readers hold stays within about the bound.
  bool HasRoom() const REQUIRES(mutex) {
    return held < limits.dirs &&
           (reading < 2 ? bytes : bytes + reading * viewBytes) < limits.bytes;
  }
  size_t Room() const REQUIRES(mutex) { return HasRoom() ? limits.dirs - held : 0; }
  bool WorkWaiting() const REQUIRES(mutex) { return !queued.empty() && HasRoom(); }
  bool SharedWaiting() const REQUIRES(mutex) {
    return shared != nullptr && shared->Waiting();
  }

  // Takes a slot out of the window into removed, giving back what it held
  // (a slot being read is the worker's to give back).
  void Remove(ahead::Slots::iterator at, ahead::Removed& removed) REQUIRES(mutex) {
    if (at->second.phase == ahead::Phase::kQueued) {
      removed.queued.insert(queued.extract(at->first));
    }
    if (at->second.phase == ahead::Phase::kReady) {
      --held;
      bytes -= at->second.bytes;
    }
    removed.slots.insert(slots.extract(at));
  }

  // Queues the subdirectories of the directory at order (those of the
  // batch not queued already); how many.
  size_t Splice(ahead::Batch& batch) REQUIRES(mutex) {
    const size_t before = slots.size();
    slots.merge(batch.slots);
    // What is left in the batch was queued already.
    for (const auto& left : batch.slots) batch.queued.erase(left.first);
    queued.merge(batch.queued);
    return slots.size() - before;
  }

  // The next directory to read: in walk order; a single worker leaves the
  // first to the walk, so that the two read side by side.
  ahead::Orders::iterator Next() REQUIRES(mutex) {
    auto next = queued.begin();
    if (workers == 1 && queued.size() > 1) ++next;
    return next;
  }
  // Whether one more sleeping worker should be woken for the work queued.
  bool ShouldWakeWorker() const REQUIRES(mutex) { return sleepers > 0 && WorkWaiting(); }
  // The walk wakes a worker only when enough of the window is free.
  bool WalkShouldWake() const REQUIRES(mutex) {
    return ShouldWakeWorker() && Room() >= wakeAt;
  }
};

namespace ahead {

// The subdirectories of view (on dev, not version-control ones) as slots
// to be read below parent.
Batch ChildrenOf(const WalkOrder& order, const std::shared_ptr<DirHandle>& parent,
                 uint64_t dev, const DirView& view, std::atomic<uint64_t>& serial);
// A worker's life: reads what the window queues, helps with shared work,
// until the pool stops.
void Work(std::shared_ptr<ReadAhead::State> state);

}  // namespace ahead
}  // namespace dos
