// The three steps of a file's wipe-and-delete, and the host calls of it.
#include "platform/linux/file_wipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/beneath_root.h"
#include "platform/linux/host_errno.h"

namespace dos {
namespace {

// Cuts the unlinked file to zero; EINTR is tried again.
int CutToZero(int fd) {
  while (::ftruncate(fd, 0) != 0) {
    if (errno != EINTR) return DosCodeOf(errno);
  }
  return kOk;
}

// Opens the file, checks that it is the entry looked at (st) and as the
// listing showed it, removes its name and, only when no other link to it
// remains, cuts it to zero through the handle: no data that stays reachable
// is lost. removed tells whether the name went; the code is the first
// failure.
int UnlinkAndCut(int dirFd, const ViewEntry& entry, const struct stat& st,
                 bool& removed) {
  removed = false;
  const char* host = entry.hostName.c_str();
  int fd = ::openat(dirFd, host, kWriteFlags);
  if (fd < 0 && errno == EACCES && entry.readOnlyLifted) {
    // Read-only, with other links: only the name goes, nothing is cut.
    fd = ::openat(dirFd, host, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) return DosCodeOf(errno);
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || !SameInode(opened, st) ||
      !S_ISREG(opened.st_mode) || !StillAsShown(entry, opened) ||
      ((opened.st_mode & S_IWUSR) == 0 && !entry.readOnlyLifted)) {
    ::close(fd);
    return kAccessDenied;
  }
  if (::unlinkat(dirFd, host, 0) != 0) {
    const int code = DosCodeOf(errno);
    ::close(fd);
    return code;
  }
  removed = true;
  int code = kOk;
  if (::fstat(fd, &opened) == 0 && opened.st_nlink == 0) code = CutToZero(fd);
  ::close(fd);
  return code;
}

}  // namespace

void PrepareWipe(PathResolver& paths, const std::string& path, Wipe& wipe,
                 bool later) {
  size_t index = DirView::kNone;
  wipe.code = paths.ResolveEntry(path, wipe.ref, index, true);
  if (wipe.code != kOk) return;
  // A drive's root, and a file that git tracks or dpkg installed, stay.
  if (index == DirView::kNone || paths.Protections().KeepsFile(wipe.ref, index)) {
    wipe.code = kAccessDenied;
    return;
  }
  wipe.index = index;
  // A handle kept from earlier, or one that will be by the time of the
  // change, is trusted only after the path is opened again from the root.
  wipe.reopen = wipe.ref.kept || later;
  if (wipe.reopen) wipe.code = KeptIdentity(*wipe.ref.dir, wipe.dirDev, wipe.dirIno);
  wipe.entry = wipe.ref.view->At(index);
}

void MakeWipe(Wipe& wipe) {
  if (wipe.code != kOk) return;
  int own = -1;
  int dirFd = wipe.ref.dir->fd;
  if (wipe.reopen) {
    wipe.code = ReopenSame(*wipe.ref.drive, wipe.ref.dir->hostPath, wipe.dirDev,
                           wipe.dirIno, true, own);
    if (wipe.code != kOk) return;
    dirFd = own;
  }
  ViewEntry& entry = wipe.entry;
  const char* host = entry.hostName.c_str();
  if (::fstatat(dirFd, host, &wipe.st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
    wipe.gone = errno == ENOENT;
    wipe.code = DosCodeOf(errno);
  } else {
    wipe.looked = true;
    DescribeEntry(wipe.st, entry.hostName, entry);
    if (entry.kind == EntryKind::kDirectory || (entry.attr & kReadOnly)) {
      // DOS refuses to delete a read-only file.
      wipe.code = kAccessDenied;
    } else if (wipe.ref.drive->readOnly) {
      wipe.code = kWriteProtected;
    } else if (!StillAsShown(entry, wipe.st)) {
      // Only what the listing showed goes: not a file renamed over the
      // name, not one that has grown or been written since.
      wipe.code = kAccessDenied;
    } else if (wipe.trash != nullptr) {
      // The whole file goes to the trash: nothing is cut.
      wipe.code = MoveFileToTrash(*wipe.trash, dirFd, entry.hostName.str(), wipe.st, wipe.move);
      wipe.removed = wipe.code == kOk;
      wipe.gone = wipe.code == kFileNotFound;
    } else if (entry.kind != EntryKind::kFile) {
      // A link, FIFO, socket or device is never opened: only its name goes.
      wipe.removed = ::unlinkat(dirFd, host, 0) == 0;
      if (!wipe.removed) wipe.code = DosCodeOf(errno);
    } else {
      // A cut that fails after the name went is still this file's failure:
      // its data was not destroyed, and the code says so.
      wipe.code = UnlinkAndCut(dirFd, entry, wipe.st, wipe.removed);
    }
  }
  if (own >= 0) ::close(own);
}

void SettleWipe(Wipe& wipe) {
  if (wipe.index == DirView::kNone) return;
  ViewEntry& entry = wipe.ref.view->At(wipe.index);
  if (wipe.gone) entry.removed = true;
  if (wipe.looked) DescribeEntry(wipe.st, entry.hostName, entry);
  if (wipe.removed) wipe.ref.view->Remove(wipe.index);
}

}  // namespace dos
