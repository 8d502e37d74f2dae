// One run at a time on a Windows host: a directory that a run keeps to
// itself (its home, and the directory of a VELMOR.CFG it uses outside the
// home) is held by owning a mutex named for the directory's identity (its
// volume and file index, so that every spelling of its path meets the same
// one). The system gives the mutex up when the process ends, and no child
// program inherits it. Beside it a named block holds the owner's process
// id, so that a run that finds the directory held can name that process.
#pragma once

#include <string>
#include <vector>

#include "platform/windows/win32.h"

namespace dos {

class WinRunLocks {
 public:
  WinRunLocks() = default;
  ~WinRunLocks();  // each mutex given up
  WinRunLocks(const WinRunLocks&) = delete;
  WinRunLocks& operator=(const WinRunLocks&) = delete;

  // Takes the directory for this run, or finds it this run's already.
  // False when another run holds it or it cannot be taken: error is then
  // the one line to show, beginning with what (such as "the home X") and
  // naming the holder where Windows tells it ("another run" otherwise).
  bool Take(const std::wstring& dir, const std::string& what, std::string& error);

 private:
  struct Held {
    Handle mutex;  // owned by the thread that took it
    Handle owner;  // the block with this process's id
  };
  std::vector<Held> held_;
};

}  // namespace dos
