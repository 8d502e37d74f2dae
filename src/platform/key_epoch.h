// The count of the console's key reads, shared by the console and the DOS
// layer: a listing read before the last key read (a question, a pause) may
// no longer be what the disk holds, as the user may have changed the tree
// while the program waited.
#pragma once

#include <atomic>
#include <cstdint>

namespace dos {

class KeyEpoch {
 public:
  // Before and after each key read: a listing read while the program
  // waited is as old as one read before.
  void Bump() { count_.fetch_add(1, std::memory_order_acq_rel); }
  uint64_t Now() const { return count_.load(std::memory_order_acquire); }

 private:
  std::atomic<uint64_t> count_{0};
};

}  // namespace dos
