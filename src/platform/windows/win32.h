// <windows.h> for the Windows host, without its macros that rename the
// DOS services (GetCurrentDirectory, CreateFile, RemoveDirectory ...): the
// host calls the wide functions by their own names. And a handle that
// closes itself.
#pragma once

#include <windows.h>

#include <utility>

#undef GetCurrentDirectory
#undef CreateFile
#undef RemoveDirectory
#undef GetEnvironmentVariable

namespace dos {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(Handle&& other) noexcept : h(other.h) { other.h = INVALID_HANDLE_VALUE; }
  Handle& operator=(Handle&& other) noexcept {
    std::swap(h, other.h);
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
  HANDLE h = INVALID_HANDLE_VALUE;
};

}  // namespace dos
