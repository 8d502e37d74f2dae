// Entries moved into the trash: the info file claimed, then the move.
#include "platform/linux/trash_move.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/dos.h"
#include "platform/linux/beneath_root.h"
#include "platform/linux/host_errno.h"

namespace dos {
namespace {

// Names tried in one trash before the move is given up.
constexpr unsigned kMostTries = 10000;

std::string InfoName(const std::string& trashName) { return trashName + ".trashinfo"; }

// Writes the info file of trashName, made exclusively; EEXIST when the name
// is taken. On any failure no info file is left.
int WriteInfo(const TrashCan& can, const std::string& trashName, const std::string& text) {
  const std::string info = InfoName(trashName);
  const int fd = ::openat(can.infoFd, info.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  size_t done = 0;
  int err = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) ::unlinkat(can.infoFd, info.c_str(), 0);
  return err;
}

// The code of a move that failed; a file system that cannot rename without
// replacing, or another device, has no trash for it.
int MoveCode(int err) {
  if (err == EXDEV || err == EINVAL || err == ENOSYS) return kAccessDenied;
  return DosCodeOf(err);
}

// Claims a name in the can (its info file made) and makes the move with
// it: place(trashName) gives 0, EEXIST for a name taken in files/ (the
// next one is tried) or another errno.
template <typename Place>
int ClaimAndPlace(TrashCan& can, const std::string& name, const std::string& info,
                  std::string& trashName, Place place) {
  // The entry's own name first, then numbers that go on from where the
  // last name taken left them, so that many entries of one name cost no
  // more tries each than the first.
  unsigned number = 1;
  for (unsigned tries = 0; tries < kMostTries; ++tries, number = can.nextNumber.fetch_add(1)) {
    trashName = TrashNameFor(name, number);
    const int err = WriteInfo(can, trashName, info);
    if (err == EEXIST) continue;
    if (err != 0) return DosCodeOf(err);
    const int placed = place(trashName);
    if (placed == 0) return kOk;
    ::unlinkat(can.infoFd, InfoName(trashName).c_str(), 0);
    if (placed != EEXIST) return MoveCode(placed);
  }
  return kAccessDenied;
}

// Finds the trash of the entry's file system and claims a name there with
// place (see ClaimAndPlace); can is the trash (null: none could be had).
template <typename Place>
int MoveToCan(Trash& trash, const struct stat& st, const TrashMove& move,
              const std::string& name, TrashCan*& can, std::string& trashName, Place place) {
  const size_t slash = move.hostPath.rfind('/');
  const std::string dir = slash == 0 ? "/" : move.hostPath.substr(0, slash);
  can = trash.CanFor(static_cast<uint64_t>(st.st_dev), dir);
  if (can == nullptr) return kAccessDenied;
  const std::string info = TrashInfoText(move.hostPath, can->base, can->DateOfNow());
  return ClaimAndPlace(*can, name, info, trashName,
                       [&place, can](const std::string& to) { return place(*can, to); });
}

std::string TrashPathOf(const TrashCan& can, const std::string& trashName) {
  return can.path + "/files/" + trashName;
}

}  // namespace

std::string AbsoluteHostPath(const Drive& drive, const std::string& hostPath) {
  if (hostPath.compare(0, drive.root.size(), drive.root) != 0) return hostPath;
  std::string below = hostPath.substr(drive.root.size());
  if (!below.empty() && below[0] != '/') below.insert(0, 1, '/');
  if (drive.canonicalRoot == "/") return below.empty() ? "/" : below;
  return drive.canonicalRoot + below;
}

int MoveFileToTrash(Trash& trash, int dirFd, const std::string& name,
                    const struct stat& st, TrashMove& move) {
  TrashCan* can = nullptr;
  std::string trashName;
  const int code = MoveToCan(trash, st, move, name, can, trashName,
                             [&](const TrashCan& to, const std::string& as) {
                               return ::renameat2(dirFd, name.c_str(), to.filesFd, as.c_str(),
                                                  RENAME_NOREPLACE) == 0
                                          ? 0
                                          : errno;
                             });
  if (code != kOk) return code;
  // The entry that went must be the one looked at: one that took the name
  // between the look and the move goes back where it was.
  if (::fstatat(can->filesFd, trashName.c_str(), &move.inTrash, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameInode(move.inTrash, st)) {
    if (::renameat2(can->filesFd, trashName.c_str(), dirFd, name.c_str(),
                    RENAME_NOREPLACE) == 0) {
      ::unlinkat(can->infoFd, InfoName(trashName).c_str(), 0);
    }
    return kAccessDenied;
  }
  move.trashPath = TrashPathOf(*can, trashName);
  return kOk;
}

int MoveEmptyDirToTrash(Trash& trash, int dirFd, const std::string& name,
                        const struct stat& st, TrashMove& move) {
  TrashCan* can = nullptr;
  std::string trashName;
  const int code = MoveToCan(trash, st, move, name, can, trashName,
                             [](const TrashCan& to, const std::string& as) {
                               return ::mkdirat(to.filesFd, as.c_str(), 0700) == 0 ? 0 : errno;
                             });
  if (code != kOk) return code;
  const char* made = trashName.c_str();
  if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) {
    const int err = errno;
    ::unlinkat(can->filesFd, made, AT_REMOVEDIR);
    ::unlinkat(can->infoFd, InfoName(trashName).c_str(), 0);
    if (err == ENOENT || err == ENOTDIR) return kPathNotFound;
    return DosCodeOf(err);
  }
  // What stands for the directory keeps its owner (made by root) and its
  // mode, as far as they can be given; else it stays the user's own 0700.
  const bool owned = ::geteuid() != 0 ||
                     ::fchownat(can->filesFd, made, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW) == 0;
  if (owned && ::fchmodat(can->filesFd, made, st.st_mode & 07777, 0) != 0) {
    // The mode stays 0700: nothing of the directory is lost.
  }
  ::fstatat(can->filesFd, made, &move.inTrash, AT_SYMLINK_NOFOLLOW);
  move.trashPath = TrashPathOf(*can, trashName);
  return kOk;
}

}  // namespace dos
