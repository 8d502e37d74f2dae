// A mutex that the compiler's thread-safety analysis knows as a lock
// (std::mutex carries no attributes in the standard library), and the
// scoped lock that holds it. Mutex is a BasicLockable: a
// std::condition_variable_any waits on it directly, letting go of it while
// it waits and holding it again when it wakes.
#pragma once

#include <mutex>

#include "platform/thread_annotations.h"

namespace dos {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

// Holds a lock from its making to its end; Unlock and Lock let go of it
// and take it again in between (for work done outside the lock).
template <typename Lockable>
class SCOPED_CAPABILITY Locked {
 public:
  explicit Locked(Lockable& lock) ACQUIRE(lock) : lock_(lock) { lock_.lock(); }
  ~Locked() RELEASE() {
    if (held_) lock_.unlock();
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  void Unlock() RELEASE() {
    held_ = false;
    lock_.unlock();
  }
  void Lock() ACQUIRE() {
    lock_.lock();
    held_ = true;
  }

 private:
  Lockable& lock_;
  bool held_ = true;
};

using MutexLock = Locked<Mutex>;

}  // namespace dos
