// A static object that is never destroyed: made in place at its first use
// and left alone at the program's exit, so that a thread still at work
// while std::exit destroys the statics (a reader ahead of the walk in the
// middle of a read) never meets a destroyed object.
//
//   Zone& TheZone() { static NoDestructor<Zone> zone; return *zone; }
#pragma once

#include <new>
#include <utility>

namespace dos {

template <typename T>
class NoDestructor {
 public:
  template <typename... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;
  T& operator*() { return *Get(); }
  T* operator->() { return Get(); }
  T* Get() { return std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace dos
