// The graveyard of the read-ahead pool: the views and handles a worker
// made, handed back by the walk when it lets go of them and freed and
// closed by a worker, since closing a directory and freeing a view's names
// cost the walk, which every other thread waits for, more than the hand-
// over. Once the pool stops, whoever lets go frees. Internal to the pool.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/linux/dir_handle.h"
#include "platform/linux/dir_view.h"
#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace dos {
namespace ahead {

// What the walk lets go of that a reader made, handed to the readers to be
// freed: closing a directory and freeing a view's names cost the walk, which
// every other thread waits for, more than the hand-over.
class Graveyard {
 public:
  Graveyard() {
    MutexLock lock(mutex_);
    views_.reserve(64);
    handles_.reserve(64);
  }
  // The two Bury run as a shared pointer's deleter, which must not throw:
  // what cannot be kept for lack of memory is freed here and now.
  void Bury(std::shared_ptr<DirView> view) EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    if (closed_) return;  // freed here, as the lock goes
    try {
      views_.push_back(std::move(view));
    } catch (...) {
      return;
    }
    pending_.fetch_add(1, std::memory_order_relaxed);
  }
  void Bury(DirHandle* handle) EXCLUDES(mutex_) {
    std::unique_ptr<DirHandle> owned(handle);
    MutexLock lock(mutex_);
    if (closed_) return;
    try {
      handles_.push_back(std::move(owned));
    } catch (...) {
      return;
    }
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
  void Clear() EXCLUDES(mutex_) {
    if (pending_.load(std::memory_order_relaxed) == 0) return;
    std::vector<std::shared_ptr<DirView>> views;
    std::vector<std::unique_ptr<DirHandle>> handles;
    views.reserve(64);
    handles.reserve(64);
    {
      MutexLock lock(mutex_);
      views.swap(views_);
      handles.swap(handles_);
      pending_.store(0, std::memory_order_relaxed);
      asked_.store(false, std::memory_order_relaxed);
    }
  }
  bool Pending() const { return pending_.load(std::memory_order_relaxed) != 0; }
  // No reader frees anything from now on: whoever lets go frees.
  void Close() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    closed_ = true;
  }

 private:
  static constexpr size_t kClearAt = 16;
  Mutex mutex_;
  bool closed_ GUARDED_BY(mutex_) = false;
  // Atomic hints read without the lock: whether there is anything to free.
  std::atomic<size_t> pending_{0};
  std::atomic<bool> asked_{false};
  std::vector<std::shared_ptr<DirView>> views_ GUARDED_BY(mutex_);
  std::vector<std::unique_ptr<DirHandle>> handles_ GUARDED_BY(mutex_);
};

// A view or handle made by a reader, which goes to the graveyard when its
// last owner lets go of it.
inline std::shared_ptr<DirView> BuriedWhenDone(std::shared_ptr<DirView> view,
                                               const std::shared_ptr<Graveyard>& grave) {
  DirView* raw = view.get();
  return std::shared_ptr<DirView>(
      raw, [grave, owner = std::move(view)](DirView*) mutable {
        grave->Bury(std::move(owner));
      });
}
inline std::shared_ptr<DirHandle> BuriedWhenDone(int fd,
                                                 const std::shared_ptr<Graveyard>& grave) {
  return std::shared_ptr<DirHandle>(
      new DirHandle(fd), [grave](DirHandle* handle) { grave->Bury(handle); });
}

}  // namespace ahead
}  // namespace dos
