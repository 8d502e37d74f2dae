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
#include "platform/linux/trash_move.h"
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

// A directory that is gone, or a file in its place, is a path not found.
int RemoveDirCode(int err) {
  return err == ENOENT || err == ENOTDIR ? kPathNotFound : DosCodeOf(err);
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

void DirChanges::Ready(Wipe& wipe) {
  wipe.trash = trash_;
  if ((trash_ || journal_) && wipe.index != DirView::kNone) {
    wipe.move.hostPath = AbsoluteHostPath(
        *wipe.ref.drive, JoinHost(wipe.ref.dir->hostPath, wipe.entry.hostName));
  }
}

namespace {

// The journal's record of a change: removed, moved to the trash (with what
// lies there now) or failed (with what the change looked at, else what the
// listing gave).
JournalItem ChangeRecord(int code, std::string_view kind, const TrashMove& move,
                         const EntryIdentity& looked) {
  JournalItem item;
  const bool trashed = code == kOk && !move.trashPath.empty();
  item.event = code == kOk ? (trashed ? "trashed" : "removed") : "failed";
  item.kind = kind;
  item.hostPath = move.hostPath;
  const EntryIdentity seen = trashed ? IdentityOf(move.inTrash) : looked;
  item.known = seen.ino != 0;
  item.size = seen.size;
  item.mtimeNs = seen.mtimeNs;
  item.dev = seen.dev;
  item.ino = seen.ino;
  if (trashed) item.trashPath = move.trashPath;
  item.code = code;
  return item;
}

}  // namespace

std::string DirChanges::RecordText(const Wipe& wipe, const std::string& dosPath) const {
  if (!journal_ || wipe.code == kNotStarted) return "";
  const EntryIdentity& shown = wipe.entry.shown;
  const std::string_view kind =
      JournalKindName(false, shown.ino != 0 ? shown.size : wipe.entry.size);
  return journal_->ItemText(
      ChangeRecord(wipe.code, kind, wipe.move, wipe.looked ? IdentityOf(wipe.st) : shown),
      dosPath);
}

void DirChanges::Record(const Wipe& wipe, const std::string& dosPath) {
  const std::string text = RecordText(wipe, dosPath);
  if (!text.empty()) journal_->Write(text);
}

int DirChanges::DeleteFileWiped(const std::string& path) {
  Wipe wipe;
  PrepareWipe(paths_, path, wipe, false);
  Ready(wipe);
  MakeWipe(wipe);
  SettleWipe(wipe);
  if (wipe.removed) TouchView(wipe.ref);
  Record(wipe, path);
  return wipe.code;
}

namespace {

struct HeldWipe : HeldDeletion {
  Wipe wipe;
  std::string path;    // for the journal
  std::string record;  // the journal's record, made beside the change
};

}  // namespace

std::unique_ptr<HeldDeletion> DirChanges::HoldDeletion(const std::string& path) {
  auto held = std::make_unique<HeldWipe>();
  PrepareWipe(paths_, path, held->wipe, true);
  Ready(held->wipe);
  if (journal_) held->path = path;
  return held;
}

void DirChanges::DeleteHeld(std::vector<std::unique_ptr<HeldDeletion>>& held,
                            std::vector<int>& codes) {
  std::vector<Wipe*> wipes;
  wipes.reserve(held.size());
  for (auto& one : held) wipes.push_back(&static_cast<HeldWipe&>(*one).wipe);
  const auto heldAt = [&held](size_t i) -> HeldWipe& {
    return static_cast<HeldWipe&>(*held[i]);
  };
  // How far each got: not started, started, made. Each is written by the
  // one thread that makes that wipe, and read here once all have ended.
  enum Progress : uint8_t { kWaiting, kStarted, kMade };
  std::vector<Progress> progress(wipes.size(), kWaiting);
  // The host calls of all of them side by side, as many as the readers can
  // take: each waits mostly on the disk. Each journal record is made there
  // too, and written in order below.
  const auto make = [this, &wipes, &progress, &heldAt](size_t i) {
    if (BreakRaised()) return;
    progress[i] = kStarted;
    MakeWipe(*wipes[i]);
    heldAt(i).record = RecordText(*wipes[i], heldAt(i).path);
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
    if (!heldAt(i).record.empty()) journal_->Write(heldAt(i).record);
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
  TrashMove move;
  if (trash_ || journal_) {
    move.hostPath = AbsoluteHostPath(*ref.drive, JoinHost(ref.dir->hostPath, entry.hostName));
  }
  // Only the directory that was listed: not one made in its place since.
  struct stat st;
  const bool looked =
      ::fstatat(ref.dir->fd, entry.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  const int lookErr = looked ? 0 : errno;
  if (entry.shown.ino != 0 && looked && S_ISDIR(st.st_mode) &&
      (static_cast<uint64_t>(st.st_ino) != entry.shown.ino ||
       static_cast<uint64_t>(st.st_dev) != entry.shown.dev)) {
    code = kAccessDenied;
  } else if (trash_ != nullptr) {
    code = !looked ? RemoveDirCode(lookErr)
           : S_ISDIR(st.st_mode)
               ? MoveEmptyDirToTrash(*trash_, ref.dir->fd, entry.hostName.str(), st, move)
               : kPathNotFound;
  } else if (::unlinkat(ref.dir->fd, entry.hostName.c_str(), AT_REMOVEDIR) != 0) {
    code = RemoveDirCode(errno);
  }
  if (journal_) {
    journal_->Write(journal_->ItemText(
        ChangeRecord(code, JournalKindName(true, 0), move, looked ? IdentityOf(st) : entry.shown),
        path));
  }
  if (code != kOk) return code;
  ref.view->Remove(index);
  TouchView(ref);
  paths_.ForgetOpenDirs(dosPath);
  return kOk;
}

}  // namespace dos
