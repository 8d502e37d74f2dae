// One run at a time: the directories that a run keeps to itself (its home,
// and the directory of a VELMOR.CFG it uses outside the home), each held by
// an exclusive flock on a handle that is closed on exec, so that no batch
// file's process ever holds one; and, for a directory that another run
// holds, which process that is, from the kernel's table of locks.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The process that holds a flock on the inode ino of device dev, from the
// text of /proc/locks; 0 when the text does not tell (none, or one the
// kernel shows without a process id).
pid_t FlockHolderIn(std::string_view locks, uint64_t dev, uint64_t ino);

class RunLocks {
 public:
  RunLocks() = default;
  ~RunLocks();
  RunLocks(const RunLocks&) = delete;
  RunLocks& operator=(const RunLocks&) = delete;

  // Takes the directory dir (a host path) for this run, or finds it taken
  // by this run already. False when another run holds it or it cannot be
  // locked: error is then the one line to show, which begins with what
  // (such as "the home /x") and names the process that holds it ("another
  // run" where that cannot be told). locksFile: the kernel's table.
  bool Take(const std::string& dir, std::string_view what, std::string& error,
            const char* locksFile = "/proc/locks");

 private:
  struct Held {
    int fd;
    uint64_t dev;
    uint64_t ino;
  };
  std::vector<Held> held_;
};

}  // namespace dos
