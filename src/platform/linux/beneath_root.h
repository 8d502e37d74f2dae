// The checks from a drive's root that the safety of every change rests on:
// a host path opened again below the root with no component followed
// through a link, and the handle so found compared, by device and inode,
// with the directory that a kept handle or a listing gave. Free functions
// on plain records, for any thread; the open flags that never follow a
// link; and the DOS codes of a path that no longer leads where it did.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/linux/drive_map.h"
#include "platform/linux/open_dir.h"

namespace dos {

// How every directory of a path is opened to be read.
inline constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// How a file is opened to be written or cut: never through a link, never
// waiting on a FIFO, never taking a terminal.
inline constexpr int kWriteFlags =
    O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

inline bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// dir + "/" + name, a host path one component deeper.
std::string JoinHost(const std::string& dir, std::string_view name);

// The code of a path that no longer leads where it did.
int MovedCode(int err);
// The code of a directory that cannot be opened on the way down a path:
// as for a path that no longer leads where it did (gone, or a link or a
// file in its place), unless it may not be entered.
int OpenDirCode(int err);

// Opens path (relative) below dirFd with every component a real directory
// and none of them, nor the last, followed through a link; -1 and errno on
// a failure.
int OpenBeneath(int dirFd, const std::string& path, int flags);

// Opens the host path below the drive's root again, without following
// any link (O_PATH when pathOnly), as a new handle; -1 and errno on a
// failure.
int ReopenBelowRoot(const Drive& drive, const std::string& hostPath, bool pathOnly);
// The device and inode that a change through dir is held to.
int KeptIdentity(const OpenDir& dir, uint64_t& dev, uint64_t& ino);
// The host path opened again below the drive's root leads to the directory
// dev, ino; fd is that new handle (kOk) or -1.
int ReopenSame(const Drive& drive, const std::string& hostPath, uint64_t dev,
               uint64_t ino, bool pathOnly, int& fd);

// Before a change through ref: a kept handle is trusted only when its
// host path, opened again from the drive's root without following links,
// leads to that same directory; ref.dir is then that fresh handle (one
// for *at calls only, unless the change needs to sync the directory).
// 3 when the directory has moved out from under its DOS path.
int CheckForChange(DirRef& ref, bool syncable = false);
// Does the host path of the entry (index in ref's view; kNone for the
// directory itself) still lead, from the drive's root and through no
// link, to the entry that the listing gave? kOk or 3.
int CheckLeadsToEntry(DirRef& ref, size_t index);

}  // namespace dos
