// The records that the parts of the Linux Dos hand each other: a DOS path
// taken apart (DosPath), a directory open on the host with the DOS path it
// was resolved by (OpenDir), and a resolved directory with its current DOS
// view (DirRef). Plain records: the resolver and the view cache fill them,
// and the listings and the changes act on what they hold.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/dir_handle.h"
#include "platform/linux/dir_view.h"
#include "platform/linux/drive_map.h"
#include "platform/linux/host_entry.h"
#include "platform/linux/protection.h"
#include "platform/linux/read_ahead.h"

namespace dos {

// A DOS path taken apart: its drive and its components.
struct DosPath {
  Drive* drive = nullptr;
  std::vector<std::string> parts;
  bool trailing = false;  // it ended in "\"
};

// A directory open on the host (O_RDONLY | O_DIRECTORY), with the DOS
// path it was resolved by and its host path.
struct OpenDir {
  int fd = -1;
  std::string dosPath;   // "C:" for a root, "C:\A\B" below it
  std::string hostPath;  // the drive's root + "/a/b"
  bool read = false;     // its entries have been read (not at the start)
  uint64_t dev = 0, ino = 0;  // as its view last saw it (ino 0: not yet)
  // The view it was last listed with, while a search holds it: a path
  // through this directory resolves by it without asking the host again.
  std::weak_ptr<DirView> listed;
  WalkOrder order;            // where it comes in a walk of its drive
  bool queuedAhead = false;   // its subdirectories were given to the readers
  // Set when the handle is shared with the readers: then it owns fd.
  std::shared_ptr<DirHandle> shared;
  // Where it stands in the work tree that holds it and in dpkg's records
  // (Protection fills it when the resolver opens it).
  ProtectionScope protection;

  OpenDir(int fd, std::string dosPath, std::string hostPath)
      : fd(fd), dosPath(std::move(dosPath)), hostPath(std::move(hostPath)) {}
  ~OpenDir() {
    if (fd >= 0 && !shared) ::close(fd);
  }
  OpenDir(const OpenDir&) = delete;
  OpenDir& operator=(const OpenDir&) = delete;
};

// A resolved directory and its current DOS view.
struct DirRef {
  Drive* drive = nullptr;
  std::shared_ptr<OpenDir> dir;
  std::shared_ptr<DirView> view;
  bool reused = false;  // the view was kept from an earlier listing
  // dir was kept from an earlier resolution (an open search): the host
  // may have moved it since.
  bool kept = false;
  // What the readers had for dir when it was opened through their handle
  // (for a listing); the view cache takes its view when it is still current.
  ReadAhead::Taken ahead;
};

}  // namespace dos
