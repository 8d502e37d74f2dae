// The trash as a change operation: an entry moved into the trash of its
// own file system instead of being removed. Its info file is made first,
// exclusively, and the entry then goes with one rename from the directory
// handle that the change verified, never over anything (RENAME_NOREPLACE);
// an empty directory goes as an empty directory made in the trash and the
// original removed, which the kernel refuses for one that is not empty.
// Nothing is copied and nothing is cut. Where no trash can be used on the
// entry's file system the answer is 5 and the entry stays.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/linux/drive_map.h"
#include "platform/linux/trash.h"

namespace dos {

// An entry to move and, once moved, where it lies.
struct TrashMove {
  std::string hostPath;   // the entry's absolute host path
  std::string trashPath;  // set by the move: its path in the trash
  struct stat inTrash {};  // set by the move: what lies there now
};

// The absolute host path, without links, of a path below a drive's root
// (the drive's root as configured, then the components below it).
std::string AbsoluteHostPath(const Drive& drive, const std::string& hostPath);

// Moves the file (or link, FIFO, ...) name of dirFd, looked at as st, into
// the trash. After the move the entry in the trash must be st's: one that
// took the name in between is put back, and the answer is 5.
int MoveFileToTrash(Trash& trash, int dirFd, const std::string& name,
                    const struct stat& st, TrashMove& move);
// Moves the empty directory name of dirFd, looked at as st, into the
// trash: a directory of its mode is made there, then the original is
// removed (5 when it is not empty: the made one and its info go again).
int MoveEmptyDirToTrash(Trash& trash, int dirFd, const std::string& name,
                        const struct stat& st, TrashMove& move);

}  // namespace dos
