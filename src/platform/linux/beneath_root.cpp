// The opens below a drive's root without following links, and the
// comparison of what they find with the directory a change is held to.
#include "platform/linux/beneath_root.h"

#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/linux/view_cache.h"

namespace dos {

// One openat2 where the kernel has it, else one openat per component.
int OpenBeneath(int dirFd, const std::string& path, int flags) {
#ifdef SYS_openat2
  struct open_how how {};
  how.flags = static_cast<uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, dirFd, path.c_str(), &how, sizeof how);
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
#endif
  int at = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  size_t start = 0;
  while (at >= 0) {
    const size_t slash = path.find('/', start);
    const bool last = slash == std::string::npos;
    const std::string part = path.substr(start, last ? std::string::npos : slash - start);
    const int next = ::openat(at, part.c_str(),
                              last ? flags | O_NOFOLLOW | O_CLOEXEC
                                   : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int err = errno;
    ::close(at);
    errno = err;
    at = next;
    if (last) break;
    start = slash + 1;
  }
  return at;
}

std::string JoinHost(const std::string& dir, std::string_view name) {
  std::string joined;
  joined.reserve(dir.size() + 1 + name.size());
  joined += dir;
  if (dir.back() != '/') joined += '/';
  joined += name;
  return joined;
}

int MovedCode(int err) {
  switch (err) {
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case ENOMEM:
      return kNotEnoughMemory;
    default:
      return kPathNotFound;
  }
}

int OpenDirCode(int err) {
  return err == EACCES || err == EPERM ? kAccessDenied : MovedCode(err);
}

int ReopenBelowRoot(const Drive& drive, const std::string& hostPath, bool pathOnly) {
  size_t start = drive.root.size();
  while (start < hostPath.size() && hostPath[start] == '/') ++start;
  const int flags = pathOnly ? O_PATH | O_CLOEXEC : kDirFlags;
  const int rootFlags = start >= hostPath.size() ? flags : O_PATH | O_DIRECTORY | O_CLOEXEC;
  if (hostPath.compare(0, drive.root.size(), drive.root) != 0) {
    errno = ENOENT;
    return -1;
  }
  const int root = ::open(drive.root.c_str(), rootFlags);
  if (root < 0 || start >= hostPath.size()) return root;
  const int fd = OpenBeneath(root, hostPath.substr(start), flags);
  const int err = errno;
  ::close(root);
  errno = err;
  return fd;
}

int KeptIdentity(const OpenDir& dir, uint64_t& dev, uint64_t& ino) {
  if (dir.ino != 0) {
    dev = dir.dev;
    ino = dir.ino;
    return kOk;
  }
  struct stat kept;
  if (::fstat(dir.fd, &kept) != 0) return kPathNotFound;
  dev = static_cast<uint64_t>(kept.st_dev);
  ino = static_cast<uint64_t>(kept.st_ino);
  return kOk;
}

int ReopenSame(const Drive& drive, const std::string& hostPath, uint64_t dev,
               uint64_t ino, bool pathOnly, int& fd) {
  fd = ReopenBelowRoot(drive, hostPath, pathOnly);
  if (fd < 0) return MovedCode(errno);
  struct stat now;
  if (::fstat(fd, &now) != 0 || ino == 0 || !S_ISDIR(now.st_mode) ||
      static_cast<uint64_t>(now.st_dev) != dev ||
      static_cast<uint64_t>(now.st_ino) != ino) {
    ::close(fd);
    fd = -1;
    return kPathNotFound;
  }
  return kOk;
}

int CheckForChange(DirRef& ref, bool syncable) {
  if (!ref.kept) return kOk;
  uint64_t dev = 0, ino = 0;
  int code = KeptIdentity(*ref.dir, dev, ino);
  if (code != kOk) return code;
  // O_PATH is enough for the *at calls of a change, and cheaper.
  int fd = -1;
  code = ReopenSame(*ref.drive, ref.dir->hostPath, dev, ino, !syncable, fd);
  if (code != kOk) return code;
  auto fresh = std::make_shared<OpenDir>(fd, ref.dir->dosPath, ref.dir->hostPath);
  fresh->read = true;  // never listed: ViewOf is not for this handle
  fresh->dev = dev;
  fresh->ino = ino;
  ref.dir = std::move(fresh);
  ref.kept = false;
  return kOk;
}

int CheckLeadsToEntry(DirRef& ref, size_t index) {
  struct stat expected;
  std::string hostPath = ref.dir->hostPath;
  if (index == DirView::kNone) {
    if (::fstat(ref.dir->fd, &expected) != 0) return MovedCode(errno);
  } else {
    const ViewEntry& entry = ref.view->At(index);
    hostPath = JoinHost(hostPath, entry.hostName);
    if (entry.shown.ino != 0) {
      expected.st_dev = static_cast<dev_t>(entry.shown.dev);
      expected.st_ino = static_cast<ino_t>(entry.shown.ino);
    } else if (!Restat(ref, index, expected)) {  // one the program made
      return MovedCode(errno);
    }
  }
  const int fd = ReopenBelowRoot(*ref.drive, hostPath, true);
  if (fd < 0) return MovedCode(errno);
  struct stat now;
  const bool same = ::fstat(fd, &now) == 0 && SameInode(now, expected);
  ::close(fd);
  return same ? kOk : kPathNotFound;
}

}  // namespace dos
