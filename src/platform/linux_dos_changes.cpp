// Changes on disk through the Linux Dos: attributes, Create File, the
// wipe-and-delete of a file and the removal of a directory, each made
// relative to the directory handle that the path resolved to, and each
// kept in the directory's cached DOS view.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host_errno.h"
#include "platform/linux_dos.h"

namespace dos {
namespace {

constexpr int kWriteFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Gives the name host of dirFd a new empty file with the mode (and, for
// root, the owner) of old, which other names still lead to: their data
// stays whole. On a failure the name is left as it was.
int ReplaceWithEmptyFile(int dirFd, const std::string& host,
                         const struct stat& old) {
  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0; ++attempt) {
    temporary = ".velmor." + std::to_string(::getpid()) + "." +
                std::to_string(attempt) + ".tmp";
    fd = ::openat(dirFd, temporary.c_str(), kWriteFlags | O_CREAT | O_EXCL,
                  0600);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) return DosCodeOf(errno);
  }
  if (::geteuid() == 0) (void)::fchown(fd, old.st_uid, old.st_gid);
  int code = ::fchmod(fd, old.st_mode & 07777) == 0 ? kOk : DosCodeOf(errno);
  if (::close(fd) != 0 && code == kOk) code = DosCodeOf(errno);
  if (code == kOk &&
      ::renameat(dirFd, temporary.c_str(), dirFd, host.c_str()) != 0) {
    code = DosCodeOf(errno);
  }
  if (code != kOk) ::unlinkat(dirFd, temporary.c_str(), 0);
  return code;
}

}  // namespace

int LinuxDos::SetAttributes(const std::string& path, uint8_t attr) {
  DirRef ref;
  size_t index = DirView::kNone;
  const int code = ResolveEntry(path, ref, index);
  if (code != kOk) return code;
  if (index == DirView::kNone) return kAccessDenied;  // a root has no entry
  if (ref.drive->readOnly) return kWriteProtected;
  struct stat st;
  if (!Restat(ref, index, st)) return DosCodeOf(errno);
  ViewEntry& entry = ref.view->At(index);
  // Only a regular file's read-only mark is the owner write bit; the hidden
  // mark of a dot name and the kinds of other entries stay as they are.
  if (entry.kind != EntryKind::kFile) return kOk;
  const bool readOnly = (st.st_mode & S_IWUSR) == 0;
  const bool wanted = (attr & kReadOnly) != 0;
  if (readOnly == wanted) return kOk;
  const mode_t mode = wanted ? (st.st_mode & 07777 & ~S_IWUSR)
                             : ((st.st_mode & 07777) | S_IWUSR);
  if (::fchmodat(ref.dir->fd, entry.hostName.c_str(), mode,
                 AT_SYMLINK_NOFOLLOW) != 0) {
    return DosCodeOf(errno);
  }
  entry.attr = static_cast<uint8_t>((entry.attr & ~kReadOnly) |
                                    (wanted ? kReadOnly : 0));
  return kOk;
}

int LinuxDos::CreateFile(const std::string& path) {
  MakeHomeFor(path);
  DirRef ref;
  size_t index = DirView::kNone;
  std::string leaf;
  const int code = ResolveParent(path, ref, index, leaf);
  if (code != kOk) return code;
  if (leaf.empty()) return kAccessDenied;

  if (index != DirView::kNone) {
    // An existing file is cut to zero: only a regular file that is not
    // read-only, opened without following a link. A file that other names
    // lead to (hard links) is not cut: this name gets a new empty file.
    const ViewEntry& entry = ref.view->At(index);
    if (entry.kind != EntryKind::kFile || (entry.attr & kReadOnly)) {
      return kAccessDenied;
    }
    if (ref.drive->readOnly) return kWriteProtected;
    const std::string host = entry.hostName;
    const int fd = ::openat(ref.dir->fd, host.c_str(), kWriteFlags);
    if (fd < 0) return DosCodeOf(errno);
    struct stat st;
    int result = kOk;
    bool replaced = false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      result = kAccessDenied;
    } else if (st.st_nlink > 1) {
      result = ReplaceWithEmptyFile(ref.dir->fd, host, st);
      replaced = result == kOk;
    } else if (::ftruncate(fd, 0) != 0) {
      result = DosCodeOf(errno);
    }
    ::close(fd);
    Restat(ref, index, st);
    if (replaced) TouchView(ref);
    return result;
  }

  // A new file takes its DOS name as its host name.
  const std::string host = CodePageToUtf8(codePage_, leaf);
  if (!IsValidDosName(leaf) || HostNameToDos(host, codePage_) != leaf) {
    return kPathNotFound;
  }
  if (ref.drive->readOnly) return kWriteProtected;
  const int fd = ::openat(ref.dir->fd, host.c_str(),
                          kWriteFlags | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return errno == EEXIST ? kAccessDenied : DosCodeOf(errno);
  struct stat st;
  const bool described = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (described) {
    ViewEntry entry;
    entry.hostName = host;
    entry.dosName = leaf;
    DescribeEntry(st, host, entry);
    ref.view->Add(std::move(entry));
  }
  TouchView(ref);
  return kOk;
}

int LinuxDos::DeleteFileWiped(const std::string& path) {
  DirRef ref;
  size_t index = DirView::kNone;
  int code = ResolveEntry(path, ref, index);
  if (code != kOk) return code;
  if (index == DirView::kNone) return kAccessDenied;
  struct stat st;
  if (!Restat(ref, index, st)) return DosCodeOf(errno);
  const ViewEntry& entry = ref.view->At(index);
  if (entry.kind == EntryKind::kDirectory) return kAccessDenied;
  // DOS refuses to delete a read-only file.
  if (entry.attr & kReadOnly) return kAccessDenied;
  if (ref.drive->readOnly) return kWriteProtected;
  const int dirFd = ref.dir->fd;
  const char* host = entry.hostName.c_str();

  if (entry.kind != EntryKind::kFile) {
    // A link, FIFO, socket or device is never opened: only its name goes.
    if (::unlinkat(dirFd, host, 0) != 0) return DosCodeOf(errno);
  } else {
    // The file is opened, checked to be the entry just looked at, and its
    // name removed; only when no other link to it remains is it cut to
    // zero through the handle, so no data that stays reachable is lost.
    const int fd = ::openat(dirFd, host, kWriteFlags);
    if (fd < 0) return DosCodeOf(errno);
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !SameFile(opened, st) ||
        !S_ISREG(opened.st_mode) || (opened.st_mode & S_IWUSR) == 0) {
      ::close(fd);
      return kAccessDenied;
    }
    if (::unlinkat(dirFd, host, 0) != 0) {
      code = DosCodeOf(errno);
      ::close(fd);
      return code;
    }
    if (::fstat(fd, &opened) == 0 && opened.st_nlink == 0) {
      // The name is gone already; a failed cut loses nothing reachable.
      (void)::ftruncate(fd, 0);
    }
    ::close(fd);
  }
  ref.view->Remove(index);
  TouchView(ref);
  return kOk;
}

int LinuxDos::RemoveDirectory(const std::string& path) {
  DirRef ref;
  size_t index = DirView::kNone;
  std::string leaf;
  const int code = ResolveParent(path, ref, index, leaf);
  if (code != kOk) return code;
  if (leaf.empty()) return kAccessDenied;  // a root cannot be removed
  if (index == DirView::kNone ||
      ref.view->At(index).kind != EntryKind::kDirectory) {
    return kPathNotFound;
  }
  const ViewEntry& entry = ref.view->At(index);
  const std::string dosPath =
      ref.dir->dosPath + "\\" + entry.dosName;  // "C:\A\B"
  // The current directory of its drive is in use.
  const std::string& current = ref.drive->currentDir;
  if (current.size() > 3 && dosPath == current) return kAccessDenied;
  if (ref.drive->readOnly) return kWriteProtected;
  if (::unlinkat(ref.dir->fd, entry.hostName.c_str(), AT_REMOVEDIR) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return kPathNotFound;
    return DosCodeOf(errno);
  }
  ref.view->Remove(index);
  TouchView(ref);
  ForgetOpenDirs(dosPath);
  return kOk;
}

}  // namespace dos
