// Changes on disk through the Linux Dos: attributes, Create File, the
// wipe-and-delete of a file and the removal of a directory, each made
// relative to the directory handle that the path resolved to, and each
// kept in the directory's cached DOS view.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/break_flag.h"
#include "platform/linux/beneath_root.h"
#include "platform/linux/host_errno.h"
#include "platform/linux/linux_dos.h"
#include "platform/linux/unseen_file.h"

namespace dos {
namespace {

constexpr int kWriteFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Root's new file takes the old one's owner, so that a user's name does not
// become root's; when that cannot be done the change is not made. A file
// system that keeps one owner for all (vfat) has given it already.
int KeepOwner(int fd, const struct stat& old) {
  if (::geteuid() != 0 || ::fchown(fd, old.st_uid, old.st_gid) == 0) return kOk;
  const int code = DosCodeOf(errno);
  struct stat now;
  if (::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid) {
    return kOk;
  }
  return code;
}

// Gives the name host of dirFd a new empty file with the mode (and, for
// root, the owner) of old, which other names still lead to: their data
// stays whole. On a failure the name is left as it was.
int ReplaceWithEmptyFile(int dirFd, const std::string& host,
                         const struct stat& old) {
  const std::string stem = ".velmor.";
  std::string temporary;
  int fd = -1;
  int code = MakeUnseenFile(dirFd, stem, 0600, temporary, fd);
  if (code != kOk) return code;
  code = KeepOwner(fd, old);
  if (code == kOk && ::fchmod(fd, old.st_mode & 07777) != 0) code = DosCodeOf(errno);
  if (code == kOk) code = PutInPlace(dirFd, fd, stem, temporary, host);
  if (::close(fd) != 0 && code == kOk) code = DosCodeOf(errno);
  if (code != kOk && !temporary.empty()) ::unlinkat(dirFd, temporary.c_str(), 0);
  return code;
}

// Does the entry about to change still hold what the listing showed?
bool AsShown(const ViewEntry& entry, const struct stat& st) {
  const EntryIdentity& shown = entry.shown;
  return shown.ino == 0 || shown == IdentityOf(st);
}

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
  if (::fstat(fd, &opened) != 0 || !SameFile(opened, st) ||
      !S_ISREG(opened.st_mode) || !AsShown(entry, opened) ||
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

int LinuxDos::SetAttributes(const std::string& path, uint8_t attr) {
  DirRef ref;
  size_t index = DirView::kNone;
  int code = paths_.ResolveEntry(path, ref, index, true);
  if (code != kOk) return code;
  if (index == DirView::kNone) return kAccessDenied;  // a root has no entry
  if (ref.drive->readOnly) return kWriteProtected;
  code = CheckForChange(ref);
  if (code != kOk) return code;
  struct stat st;
  if (!Restat(ref, index, st)) return DosCodeOf(errno);
  ViewEntry& entry = ref.view->At(index);
  // Only a regular file's read-only mark is the owner write bit; the hidden
  // mark of a dot name and the kinds of other entries stay as they are.
  if (entry.kind != EntryKind::kFile) return kOk;
  const bool wanted = (attr & kReadOnly) != 0;
  if (st.st_nlink > 1) {
    // The mode is shared with every other link, some perhaps outside the
    // drive: it stays; only this entry shows the mark the program asked for.
    entry.readOnlyLifted = !wanted && (st.st_mode & S_IWUSR) == 0;
    DescribeEntry(st, entry.hostName, entry);
    return kOk;
  }
  const bool readOnly = (st.st_mode & S_IWUSR) == 0;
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
  int code = paths_.ResolveParent(path, ref, index, leaf);
  if (code != kOk) return code;
  if (leaf.empty()) return kAccessDenied;
  code = CheckForChange(ref);
  if (code != kOk) return code;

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

void LinuxDos::PrepareWipe(const std::string& path, Wipe& wipe, bool later) {
  size_t index = DirView::kNone;
  wipe.code = paths_.ResolveEntry(path, wipe.ref, index, true);
  if (wipe.code != kOk) return;
  if (index == DirView::kNone) {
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

void LinuxDos::MakeWipe(Wipe& wipe) {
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
    } else if (!AsShown(entry, wipe.st)) {
      // Only what the listing showed goes: not a file renamed over the
      // name, not one that has grown or been written since.
      wipe.code = kAccessDenied;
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

void LinuxDos::SettleWipe(Wipe& wipe) {
  if (wipe.index == DirView::kNone) return;
  ViewEntry& entry = wipe.ref.view->At(wipe.index);
  if (wipe.gone) entry.removed = true;
  if (wipe.looked) DescribeEntry(wipe.st, entry.hostName, entry);
  if (wipe.removed) wipe.ref.view->Remove(wipe.index);
}

int LinuxDos::DeleteFileWiped(const std::string& path) {
  Wipe wipe;
  PrepareWipe(path, wipe, false);
  MakeWipe(wipe);
  SettleWipe(wipe);
  if (wipe.removed) TouchView(wipe.ref);
  return wipe.code;
}

std::unique_ptr<HeldDeletion> LinuxDos::HoldDeletion(const std::string& path) {
  auto held = std::make_unique<HeldWipe>();
  PrepareWipe(path, held->wipe, true);
  return held;
}

void LinuxDos::DeleteHeld(std::vector<std::unique_ptr<HeldDeletion>>& held,
                          std::vector<int>& codes) {
  std::vector<Wipe*> wipes;
  wipes.reserve(held.size());
  for (auto& one : held) wipes.push_back(&static_cast<HeldWipe&>(*one).wipe);
  // The host calls of all of them side by side, as many as the readers can
  // take: each waits mostly on the disk.
  const auto make = [&wipes](size_t i) {
    if (BreakRaised()) {
      wipes[i]->code = kNotStarted;
      wipes[i]->index = DirView::kNone;  // nothing for the view to learn
      return;
    }
    MakeWipe(*wipes[i]);
  };
  if (readAhead_) {
    readAhead_->Share(wipes.size(), make);
  } else {
    for (size_t i = 0; i < wipes.size(); ++i) make(i);
  }
  codes.resize(wipes.size());
  for (size_t i = 0; i < wipes.size(); ++i) {
    SettleWipe(*wipes[i]);
    codes[i] = wipes[i]->code;
  }
  // One look at each directory's new time after its removals.
  const DirView* touched = nullptr;
  for (Wipe* wipe : wipes) {
    if (wipe->removed && wipe->ref.view.get() != touched) {
      TouchView(wipe->ref);
      touched = wipe->ref.view.get();
    }
  }
}

int LinuxDos::RemoveDirectory(const std::string& path) {
  DirRef ref;
  size_t index = DirView::kNone;
  std::string leaf;
  int code = paths_.ResolveParent(path, ref, index, leaf, true);
  if (code != kOk) return code;
  if (leaf.empty()) return kAccessDenied;  // a root cannot be removed
  if (index == DirView::kNone ||
      ref.view->At(index).kind != EntryKind::kDirectory) {
    return kPathNotFound;
  }
  const ViewEntry& entry = ref.view->At(index);
  const std::string dosPath =
      ref.dir->dosPath + "\\" + entry.dosName;  // "C:\A\B"
  // A read-only drive refuses every change; the current directory of a
  // drive is in use.
  if (ref.drive->readOnly) return kWriteProtected;
  const std::string& current = ref.drive->currentDir;
  if (current.size() > 3 && dosPath == current) return kAccessDenied;
  code = CheckForChange(ref);
  if (code != kOk) return code;
  // Only the directory that was listed: not one made in its place since.
  struct stat st;
  if (entry.shown.ino != 0 &&
      ::fstatat(ref.dir->fd, entry.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(st.st_mode) &&
      (static_cast<uint64_t>(st.st_ino) != entry.shown.ino ||
       static_cast<uint64_t>(st.st_dev) != entry.shown.dev)) {
    return kAccessDenied;
  }
  if (::unlinkat(ref.dir->fd, entry.hostName.c_str(), AT_REMOVEDIR) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return kPathNotFound;
    return DosCodeOf(errno);
  }
  ref.view->Remove(index);
  TouchView(ref);
  paths_.ForgetOpenDirs(dosPath);
  return kOk;
}

}  // namespace dos
