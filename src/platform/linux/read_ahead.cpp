// The workers that read directories ahead of the walk, and the window of
// what they have read and the walk has not yet taken.
#include "platform/linux/read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

namespace dos {
namespace {

// A directory handle shared by the reads of its subdirectories.
struct Handle {
  int fd;
  explicit Handle(int fd) : fd(fd) {}
  ~Handle() { ::close(fd); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

enum class Phase { kQueued, kReading, kReady };

struct Slot {
  Phase phase = Phase::kQueued;
  uint64_t serial = 0;  // tells a slot from a later one of the same order
  std::shared_ptr<Handle> parent;
  uint64_t dev = 0;  // the parent's device: a mount point is not read ahead
  std::string host;
  std::shared_ptr<DirView> view;
  std::shared_ptr<Handle> handle;  // the directory's own, for its children
  uint64_t keyEpoch = 0;
  size_t bytes = 0;
};

size_t BytesOf(const DirView& view) {
  size_t bytes = sizeof(DirView);
  for (size_t i = 0; i < view.Size(); ++i) {
    const ViewEntry& entry = view.At(i);
    bytes += sizeof(ViewEntry) + 2 * sizeof(uint32_t) + entry.hostName.capacity() +
             entry.dosName.capacity();
  }
  return bytes;
}

}  // namespace

struct ReadAhead::State {
  std::mutex mutex;
  std::condition_variable work;  // a slot queued, room made, or stop
  std::condition_variable done;  // a read finished
  std::map<WalkOrder, Slot> slots;
  std::set<WalkOrder> queued;
  size_t held = 0;  // slots being read or ready
  size_t bytes = 0;
  uint64_t serial = 0;
  bool stop = false;
  const WalkOrder* awaited = nullptr;  // the read under way the walk waits for
  size_t workers = 0;
  CodePage cp;
  std::shared_ptr<MountTable> mounts;
  const KeyEpoch* keyReads;
  Limits limits;

  bool HasRoom() const { return held < limits.dirs && bytes < limits.bytes; }

  // Erases a slot, giving back what it held (a slot being read is the
  // worker's to give back).
  void Erase(std::map<WalkOrder, Slot>::iterator at) {
    if (at->second.phase == Phase::kQueued) queued.erase(at->first);
    if (at->second.phase == Phase::kReady) {
      --held;
      bytes -= at->second.bytes;
    }
    slots.erase(at);
  }

  // Queues the subdirectories of the directory at order; how many.
  size_t Queue(const WalkOrder& order, const std::shared_ptr<Handle>& parent,
               uint64_t dev, const DirView& view) {
    size_t added = 0;
    WalkOrder child = order;
    child.push_back(0);
    for (size_t i = 0; i < view.Size(); ++i) {
      const ViewEntry& entry = view.At(i);
      if (entry.removed || entry.kind != EntryKind::kDirectory ||
          entry.shown.dev != dev || IsVersionControlDir(entry.hostName)) {
        continue;
      }
      child.back() = static_cast<uint32_t>(i);
      auto [at, made] = slots.try_emplace(child);
      if (!made) continue;
      at->second.serial = ++serial;
      at->second.parent = parent;
      at->second.dev = dev;
      at->second.host = entry.hostName;
      queued.insert(child);
      ++added;
    }
    return added;
  }

  // Wakes as many idle workers as there is work for (each wake-up costs
  // every worker a turn at the lock, so no more than that).
  void WakeWorkers(size_t jobs) {
    // No more than there is room for: a worker woken to a full window
    // only goes back to sleep.
    jobs = std::min(jobs, HasRoom() ? limits.dirs - held : 0);
    if (jobs >= workers) {
      work.notify_all();
    } else {
      for (size_t i = 0; i < jobs; ++i) work.notify_one();
    }
  }
  // Wakes the walk when it waits for this read (null: for any).
  void WakeWalk(const WalkOrder* finished) {
    if (awaited != nullptr && (finished == nullptr || *finished == *awaited)) {
      done.notify_one();
    }
  }
  // The next directory to read: in walk order; a single worker leaves the
  // first to the walk, so that the two read side by side.
  std::set<WalkOrder>::iterator Next() {
    auto next = queued.begin();
    if (workers == 1 && queued.size() > 1) ++next;
    return next;
  }
};

namespace {

// Reads the subdirectory host of the directory open as parentFd, opened
// below it without following a link; null when it is a mount point (the
// walk looks at those itself) or cannot be read.
std::shared_ptr<DirView> ReadOne(int parentFd, const std::string& host,
                                 uint64_t dev, CodePage cp, MountTable& mounts,
                                 std::shared_ptr<Handle>& handle) {
  const int fd = ::openat(parentFd, host.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  handle = std::make_shared<Handle>(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_dev) != dev) {
    return nullptr;
  }
  std::shared_ptr<DirView> view;
  if (ReadDirView(fd, st, cp, mounts, view, true) != kOk) return nullptr;
  return view;
}

void Work(std::shared_ptr<ReadAhead::State> s) {
  std::unique_lock<std::mutex> lock(s->mutex);
  while (true) {
    s->work.wait(lock, [&s] {
      return s->stop || (!s->queued.empty() && s->HasRoom());
    });
    if (s->stop) return;
    if (BreakRaised()) {  // the program is ending: no more reads
      s->stop = true;
      s->work.notify_all();
      s->WakeWalk(nullptr);
      return;
    }
    const auto next = s->Next();
    const WalkOrder order = *next;
    s->queued.erase(next);
    Slot& slot = s->slots[order];
    slot.phase = Phase::kReading;
    ++s->held;
    const uint64_t serial = slot.serial;
    std::shared_ptr<Handle> parent = std::move(slot.parent);
    const std::string host = slot.host;
    const uint64_t dev = slot.dev;
    const uint64_t keyEpoch = s->keyReads ? s->keyReads->Now() : 0;
    lock.unlock();

    std::shared_ptr<Handle> handle;
    std::shared_ptr<DirView> view =
        ReadOne(parent->fd, host, dev, s->cp, *s->mounts, handle);
    parent.reset();

    lock.lock();
    if (s->stop) return;
    --s->held;
    auto at = s->slots.find(order);
    if (at == s->slots.end() || at->second.serial != serial) {
      continue;  // no longer wanted; this worker goes on with the next
    }
    if (!view) {
      s->slots.erase(at);  // left to the walk
    } else {
      at->second.phase = Phase::kReady;
      at->second.bytes = BytesOf(*view);
      at->second.keyEpoch = keyEpoch;
      ++s->held;
      s->bytes += at->second.bytes;
      const size_t added = s->Queue(order, handle, dev, *view);
      at->second.view = std::move(view);
      if (added > 1) s->WakeWorkers(added - 1);  // this one takes the first
    }
    s->WakeWalk(&order);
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
  for (unsigned i = 0; i < workers; ++i) std::thread(Work, state_).detach();
}

ReadAhead::~ReadAhead() { Stop(); }

void ReadAhead::Stop() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->stop = true;
  state_->slots.clear();
  state_->queued.clear();
  state_->held = 0;
  state_->bytes = 0;
  state_->work.notify_all();
  state_->done.notify_all();
}

void ReadAhead::Forget() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  for (auto at = state_->slots.begin(); at != state_->slots.end();) {
    auto next = std::next(at);
    state_->Erase(at);
    at = next;
  }
  state_->work.notify_all();
}

void ReadAhead::Listed(int dirFd, uint64_t dev, const WalkOrder& order,
                       const DirView* view) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  State& s = *state_;
  if (s.stop) return;
  // The walk has passed everything up to this directory.
  size_t freed = 0;
  for (auto at = s.slots.begin(); at != s.slots.end() && at->first <= order;) {
    auto next = std::next(at);
    if (at->second.phase == Phase::kReady) ++freed;
    s.Erase(at);
    at = next;
  }
  if (view != nullptr) {
    const int fd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) freed += s.Queue(order, std::make_shared<Handle>(fd), dev, *view);
  }
  if (freed > 0 && !s.queued.empty()) s.WakeWorkers(freed);
}

std::shared_ptr<DirView> ReadAhead::Take(const WalkOrder& order,
                                         uint64_t& keyEpoch) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  State& s = *state_;
  auto at = s.slots.find(order);
  while (at != s.slots.end() && at->second.phase == Phase::kReading && !s.stop) {
    s.awaited = &order;
    s.done.wait(lock);
    s.awaited = nullptr;
    at = s.slots.find(order);
  }
  if (s.stop || at == s.slots.end()) return nullptr;
  std::shared_ptr<DirView> view;
  if (at->second.phase == Phase::kReady) {
    view = std::move(at->second.view);
    keyEpoch = at->second.keyEpoch;
  }
  const bool freed = at->second.phase == Phase::kReady;
  s.Erase(at);
  if (freed && !s.queued.empty()) s.WakeWorkers(1);
  return view;
}

}  // namespace dos
