// The workers of the read-ahead pool: each takes the next directory in walk
// order from the window, opens it below its parent's handle without
// following a link, reads its DOS view and queues its subdirectories; or
// helps with the work the walk shares out, which comes first.
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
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

// The view's own bytes and the index by DOS name that the reader makes
// for it (PrepareIndex).
size_t BytesOf(const DirView& view) {
  return view.Bytes() + view.Size() * sizeof(uint32_t);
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
    slot.host = entry.hostName.str();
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

// The blocks this thread has read from a disk so far.
long BlocksReadByThisThread() {
  struct rusage usage;
  if (::getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
  return usage.ru_inblock;
}

// What a worker read for one job, outside the lock: the view and the
// handle it was read through, the subdirectories to queue, the view's
// bytes; or the failure that ended the read.
struct ReadResult {
  std::shared_ptr<DirView> view;
  std::shared_ptr<DirHandle> handle;
  Batch children;
  size_t bytes = 0;
  std::exception_ptr failure;
};

// Reads the job's directory. Never throws: a failure is the result's.
ReadResult ReadJob(ReadAhead::State& s, const WalkOrder& order, Slot& job) {
  ReadResult result;
  try {
    if (s.onTask) s.onTask();
    // Until one read has gone to the disk, each read looks whether it did.
    const bool looking = s.GrowsOnDisk() && !s.diskSeen.load(std::memory_order_relaxed);
    const long blocks = looking ? BlocksReadByThisThread() : 0;
    result.view = ReadOne(job.parent->fd, job.host, job.dev, s, result.handle);
    if (looking && BlocksReadByThisThread() > blocks) {
      s.diskSeen.store(true, std::memory_order_relaxed);
    }
    if (result.view) {
      result.children = ChildrenOf(order, result.handle, job.dev, *result.view, s.serial);
      result.bytes = BytesOf(*result.view);
    }
  } catch (...) {
    result.failure = std::current_exception();
    result.view.reset();
    result.handle.reset();
    result.children = Batch();
  }
  job.parent.reset();
  return result;
}

enum class Task { kStop, kRead, kShared };

// Waits for work: a directory to read, which it takes, or the walk's shared
// work, which comes first. Shared work is claimed outside the lock, so what
// was waiting at one look may be gone at the next: each look decides.
Task TakeWork(ReadAhead::State& s, WalkOrder& order, Slot& job) REQUIRES(s.mutex) {
  while (true) {
    if (s.stop) return Task::kStop;
    if (s.SharedWaiting()) return Task::kShared;
    if (s.WorkWaiting()) break;
    ++s.sleepers;
    s.work.wait(s.mutex);
    --s.sleepers;
    if (s.grave->Pending()) {  // woken, maybe only to free
      s.mutex.unlock();
      s.grave->Clear();
      s.mutex.lock();
    }
  }
  if (BreakRaised()) {  // the program is ending: no more reads
    s.stop = true;
    s.work.notify_all();
    return Task::kStop;
  }
  auto next = s.Next();
  order = *next;
  s.queued.erase(next);
  Slot& slot = s.slots[order];
  slot.phase = Phase::kReading;
  ++s.held;
  ++s.reading;
  job.serial = slot.serial;
  job.parent = std::move(slot.parent);
  job.host = std::move(slot.host);
  job.dev = slot.dev;
  job.keyEpoch = s.keyReads ? s.keyReads->Now() : 0;
  return Task::kRead;
}

// A worker's part of the walk's shared work (entered and left under the
// lock, run outside it); its failure is the shared work's to raise.
void HelpWithShared(ReadAhead::State& s) REQUIRES(s.mutex) {
  SharedWork& shared = *s.shared;
  ++s.helpers;
  s.mutex.unlock();
  shared.RunAll(&s.onTask);
  s.mutex.lock();
  if (--s.helpers == 0) s.helped.notify_all();
}

// Puts what was read for the job at order into its slot, when the window
// still wants it: ready with its view, or with its failure; a directory
// that could not be read is left to the walk. Anything left to free is
// left in result and batch, to be freed outside the lock.
void Deliver(ReadAhead::State& s, const WalkOrder& order, const Slot& job,
             ReadResult& result, bool& wake) REQUIRES(s.mutex) {
  s.ReadEnded(result.bytes);
  auto at = s.slots.find(order);
  if (at == s.slots.end() || at->second.serial != job.serial) return;  // not wanted
  if (!result.view && !result.failure) {
    s.slots.erase(at);  // left to the walk (the slot holds nothing now)
    return;
  }
  Slot& slot = at->second;
  slot.phase = Phase::kReady;
  slot.bytes = result.bytes;
  slot.keyEpoch = job.keyEpoch;
  slot.view = std::move(result.view);
  slot.handle = std::move(result.handle);
  slot.failure = std::move(result.failure);
  ++s.held;
  s.bytes += result.bytes;
  // This worker takes the first of the children itself.
  if (s.Splice(result.children) > 1) wake = s.ShouldWakeWorker();
}

}  // namespace

void Work(std::shared_ptr<ReadAhead::State> state) {
  pthread_setname_np(pthread_self(), "reader");
  ReadAhead::State& s = *state;
  WindowLocked lock(s.mutex);
  while (true) {
    WalkOrder order;
    Slot job;
    const Task task = TakeWork(s, order, job);
    if (task == Task::kStop) return;
    if (task == Task::kShared) {
      HelpWithShared(s);
      continue;
    }
    const bool wakeNext = s.ShouldWakeWorker();
    lock.Unlock();
    if (wakeNext) s.work.notify_one();
    s.grave->Clear();
    ReadResult result = ReadJob(s, order, job);
    lock.Lock();
    if (s.stop) {
      lock.Unlock();
      return;
    }
    bool wake = false;
    Deliver(s, order, job, result, wake);
    // What the window did not take is freed outside the lock.
    if (wake || result.view || result.handle || result.failure ||
        !result.children.slots.empty() || !result.children.queued.empty()) {
      lock.Unlock();
      if (wake) s.work.notify_one();
      result = ReadResult();
      lock.Lock();
    }
  }
}

}  // namespace ahead
}  // namespace dos
