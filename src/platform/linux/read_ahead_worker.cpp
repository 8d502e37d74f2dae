// The workers of the read-ahead pool: each takes the next directory in walk
// order from the window, opens it below its parent's handle without
// following a link, reads its DOS view and queues its subdirectories; or
// helps with the work the walk shares out, which comes first.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/break_flag.h"
#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/linux/dir_read.h"
#include "platform/linux/read_ahead_window.h"

namespace dos {
namespace ahead {
namespace {

size_t BytesOf(const DirView& view) {
  size_t bytes = sizeof(DirView) + view.Capacity() * sizeof(ViewEntry);
  for (size_t i = 0; i < view.Size(); ++i) {
    const ViewEntry& entry = view.At(i);
    bytes += 2 * sizeof(uint32_t) + entry.hostName.capacity() + entry.dosName.capacity();
  }
  return bytes;
}

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace ahead
}  // namespace dos
