// The heap budget of the program's lists: each block that TryAlloc hands out
// (list elements, pending lines) is charged its size and gives it back when
// freed. The host sets the budget from VELMOR_HEAP (default 64 MiB).
#pragma once

#include <cstddef>

namespace dos {

class HeapBudget {
 public:
  static constexpr size_t kDefault = 64u * 1024u * 1024u;
  explicit HeapBudget(size_t limit = kDefault) : limit_(limit) {}

  size_t LargestFree() const { return limit_ - used_; }
  bool Take(size_t size) {
    if (size > LargestFree()) return false;
    used_ += size;
    return true;
  }
  void Give(size_t size) { used_ = size > used_ ? 0 : used_ - size; }
  size_t Used() const { return used_; }
  void Reset(size_t limit) { limit_ = limit; used_ = 0; }

 private:
  size_t limit_;
  size_t used_ = 0;
};

}  // namespace dos
