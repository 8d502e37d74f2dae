// The mount table: which devices hold kernel pseudo file systems (proc,
// sysfs, ...), which are no disks and are left out of listings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace dos {

// The devices (st_dev) of the kernel pseudo file systems mounted, from the
// text of /proc/self/mountinfo; sorted.
std::vector<uint64_t> PseudoFsDevices(std::string_view mountInfo);

// Which devices hold kernel pseudo file systems, from the mount table
// (/proc/self/mountinfo), remembered per device and read again whenever a
// device turns up that has not been asked about: a mount made while the
// program runs is known as soon as a directory on it is looked at. Safe to
// ask from several threads (the readers ahead of the walk ask it too).
class MountTable {
 public:
  explicit MountTable(std::string mountInfoFile);

  // Does dev hold a kernel pseudo file system? dirFd, when not -1, is a
  // directory open on dev; a file system type other than the one seen on
  // dev before (a device number passed to a new mount) asks the table again.
  bool IsPseudo(uint64_t dev, int dirFd = -1) EXCLUDES(mutex_);
  // May the directory open as dirFd, on dev, be listed on a drive whose
  // root lies on rootDev: not on a pseudo file system, and on a drive that
  // stays on its root's file system (stayOnRootFs), on rootDev alone?
  bool MayList(int dirFd, uint64_t dev, uint64_t rootDev, bool stayOnRootFs)
      EXCLUDES(mutex_);

 private:
  void Reload() REQUIRES(mutex_);
  bool IsPseudoLocked(uint64_t dev, int dirFd) REQUIRES(mutex_);

  struct Known {
    bool pseudo = false;
    int64_t type = -1;  // the file system type seen on the device, or -1
  };
  const std::string file_;
  Mutex mutex_;
  std::unordered_map<uint64_t, Known> known_ GUARDED_BY(mutex_);
};

}  // namespace dos
