// A directory handle that several owners share: the walk's open directory
// and the reads ahead of its subdirectories. The last owner closes it.
#pragma once

#include <unistd.h>

namespace dos {

struct DirHandle {
  int fd;
  explicit DirHandle(int fd) : fd(fd) {}
  ~DirHandle() {
    if (fd >= 0) ::close(fd);
  }
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
};

}  // namespace dos
