// The change operations: attributes, Create File, the wipe-and-delete
// (at once and held) and Remove Directory.
#include "platform/linux/dir_changes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/break_flag.h"
#include "platform/dos_names.h"
#include "platform/linux/beneath_root.h"
#include "platform/linux/file_wipe.h"
#include "platform/linux/host_errno.h"
#include "platform/linux/unseen_file.h"
#include "platform/linux/view_cache.h"

namespace dos {
namespace {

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

// Gives the file that pathFd (an O_PATH handle, whose fstat is st) names
// the mode: through the process's own link to that handle, which leads to
// that very file whatever its name leads to now. Where /proc is not
// mounted, the name in dirFd is opened for reading and changed through
// that handle only when it is still the same file; a file that cannot be
// opened so is refused (5).
int ChangeMode(int pathFd, int dirFd, const char* host,
               const struct stat& st, mode_t mode) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", pathFd);
  if (::chmod(link, mode) == 0) return kOk;
  if (errno != ENOENT) return DosCodeOf(errno);
  const int fd = ::openat(dirFd, host,
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return kAccessDenied;
  struct stat now;
  int code = kAccessDenied;
  if (::fstat(fd, &now) == 0 && SameInode(now, st)) {
    code = ::fchmod(fd, mode) == 0 ? kOk : DosCodeOf(errno);
  }
  ::close(fd);
  return code;
}

}  // namespace

int DirChanges::SetAttributes(const std::string& path, uint8_t attr) {
  DirRef ref;
  size_t index = DirView::kNone;
  int code = paths_.ResolveEntry(path, ref, index, true);
  if (code != kOk) return code;
  if (index == DirView::kNone) return kAccessDenied;  // a root has no entry
  // A file that git tracks or dpkg installed keeps its mode, as a file with
  // other links does: the removal that follows is refused.
  if (paths_.Protections().KeepsFile(ref, index)) return kOk;
  if (ref.drive->readOnly) return kWriteProtected;
  code = CheckForChange(ref);
  if (code != kOk) return code;
  ViewEntry& entry = ref.view->At(index);
  // The entry is looked at, compared and changed through one handle on it,
  // opened without following a link: its name is never looked up again.
  const int fd = ::openat(ref.dir->fd, entry.hostName.c_str(),
                          O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) entry.removed = true;
    return DosCodeOf(errno);
  }
  code = SetModeThrough(fd, ref, entry, (attr & kReadOnly) != 0);
  ::close(fd);
  return code;
}

int DirChanges::SetModeThrough(int fd, DirRef& ref, ViewEntry& entry,
                               bool readOnly) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return DosCodeOf(errno);
  DescribeEntry(st, entry.hostName, entry);
  // Only a regular file's read-only mark is the owner write bit; the hidden
  // mark of a dot name and the kinds of other entries stay as they are.
  if (entry.kind != EntryKind::kFile) return kOk;
  // Not a file put in its place, renamed over it or written since.
  if (!StillAsShown(entry, st)) return kAccessDenied;
  if (st.st_nlink > 1) {
    // The mode is shared with every other link, some perhaps outside the
    // drive: it stays; only this entry shows the mark the program asked for.
    entry.readOnlyLifted = !readOnly && (st.st_mode & S_IWUSR) == 0;
    DescribeEntry(st, entry.hostName, entry);
    return kOk;
  }
  if (((st.st_mode & S_IWUSR) == 0) == readOnly) return kOk;
  const mode_t mode = readOnly ? (st.st_mode & 07777 & ~S_IWUSR)
                               : ((st.st_mode & 07777) | S_IWUSR);
  if (hooks_.beforeModeChange) {
    hooks_.beforeModeChange(JoinHost(ref.dir->hostPath, entry.hostName));
  }
  const int code = ChangeMode(fd, ref.dir->fd, entry.hostName.c_str(), st, mode);
  if (code != kOk) return code;
  entry.attr = static_cast<uint8_t>((entry.attr & ~kReadOnly) |
                                    (readOnly ? kReadOnly : 0));
  return kOk;
}

int DirChanges::CreateFile(const std::string& path) {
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
    const std::string host = entry.hostName.str();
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
  const std::string host = CodePageToUtf8(cp_, leaf);
  if (!IsValidDosName(leaf) || HostNameToDos(host, cp_) != leaf) {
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
    entry.dosName = leaf;
    DescribeEntry(st, host, entry);
    ref.view->Add(entry, host);
  }
  TouchView(ref);
  return kOk;
}

int DirChanges::DeleteFileWiped(const std::string& path) {
  Wipe wipe;
  PrepareWipe(paths_, path, wipe, false);
  MakeWipe(wipe);
  SettleWipe(wipe);
  if (wipe.removed) TouchView(wipe.ref);
  return wipe.code;
}

namespace {

struct HeldWipe : HeldDeletion {
  Wipe wipe;
};

}  // namespace

std::unique_ptr<HeldDeletion> DirChanges::HoldDeletion(const std::string& path) {
  auto held = std::make_unique<HeldWipe>();
  PrepareWipe(paths_, path, held->wipe, true);
  return held;
}

void DirChanges::DeleteHeld(std::vector<std::unique_ptr<HeldDeletion>>& held,
                            std::vector<int>& codes) {
  std::vector<Wipe*> wipes;
  wipes.reserve(held.size());
  for (auto& one : held) wipes.push_back(&static_cast<HeldWipe&>(*one).wipe);
  // How far each got: not started, started, made. Each is written by the
  // one thread that makes that wipe, and read here once all have ended.
  enum Progress : uint8_t { kWaiting, kStarted, kMade };
  std::vector<Progress> progress(wipes.size(), kWaiting);
  // The host calls of all of them side by side, as many as the readers can
  // take: each waits mostly on the disk.
  const auto make = [&wipes, &progress](size_t i) {
    if (BreakRaised()) return;
    progress[i] = kStarted;
    MakeWipe(*wipes[i]);
    progress[i] = kMade;
  };
  // A failure of one (on whichever thread) starts no further one; it is
  // raised here once the others have ended and what they did is settled.
  std::exception_ptr failure;
  try {
    if (readAhead_) {
      readAhead_->Share(wipes.size(), make);
    } else {
      for (size_t i = 0; i < wipes.size(); ++i) make(i);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  codes.resize(wipes.size());
  for (size_t i = 0; i < wipes.size(); ++i) {
    // One that failed before its name went is as one never started.
    if (progress[i] == kWaiting || (progress[i] == kStarted && !wipes[i]->removed)) {
      wipes[i]->code = kNotStarted;
      wipes[i]->index = DirView::kNone;  // nothing for the view to learn
    }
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
  if (failure) std::rethrow_exception(failure);
}

int DirChanges::RemoveDirectory(const std::string& path) {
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
  // One that dpkg installed or a work tree's index lists stays.
  if (paths_.Protections().KeepsDir(ref, index)) return kAccessDenied;
  const ViewEntry& entry = ref.view->At(index);
  const std::string dosPath =
      ref.dir->dosPath + "\\" + entry.dosName.str();  // "C:\A\B"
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
