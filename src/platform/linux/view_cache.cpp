// The cache of DOS views: a view kept, read, refreshed or taken from the
// readers ahead, and the walk's side of the hand-off with them.
#include "platform/linux/view_cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/linux/dir_read.h"
#include "platform/linux/host_errno.h"

namespace dos {

ViewCache::ViewCache(CodePage cp, MountTable& mounts, const KeyEpoch* keyReads,
                     ReadAhead* readAhead)
    : cp_(cp), mounts_(mounts), keyReads_(keyReads), readAhead_(readAhead) {}

int ViewCache::ViewOf(DirRef& ref) {
  struct stat st;
  if (::fstat(ref.dir->fd, &st) != 0) return DosCodeOf(errno);
  // Checked at every look, as a file system may be mounted here at any time.
  if (!mounts_.MayList(ref.dir->fd, st.st_dev, ref.drive->rootDev,
                       ref.drive->stayOnRootFs)) {
    return kAccessDenied;
  }
  ref.dir->dev = static_cast<uint64_t>(st.st_dev);
  ref.dir->ino = static_cast<uint64_t>(st.st_ino);
  const std::pair<uint64_t, uint64_t> key{st.st_dev, st.st_ino};
  std::shared_ptr<DirView> known;
  if (auto found = views_.find(key); found != views_.end()) known = found->second.lock();
  if (known && known->Matches(st)) {
    ref.view = known;
    // A view that no listing has handed out yet, read after the last key
    // read (the look for the configuration file just before the walk), is
    // what a read now would give: its entries are not looked at again.
    ref.reused = !(known->AsRead() && keyReads_ && keyReads_->Now() == known->ReadEpoch());
    return kOk;
  }
  if (!known && TakeReadAhead(ref, st)) {
    views_[key] = ref.view;
    return kOk;
  }
  if (known) {
    // Changed from outside while the program holds its names: updated in
    // place, so that a name handed out never passes to another entry.
    const int code = RefreshDirView(ref.dir->fd, st, cp_, mounts_, *known);
    known->NoLongerAsRead();
    ref.dir->read = true;
    if (code != kOk) return code;
    ref.view = known;
    // A listing looks at its entries again, so that what it hands out is
    // what a change is held to.
    ref.reused = true;
    return kOk;
  }
  std::shared_ptr<DirView> view;
  const uint64_t epoch = keyReads_ ? keyReads_->Now() : 0;
  const int code =
      ReadDirView(ref.dir->fd, st, cp_, mounts_, view, !ref.dir->read);
  ref.dir->read = true;
  if (code != kOk) return code;
  view->SetReadEpoch(epoch);
  views_[key] = view;
  ref.view = view;
  ref.reused = false;
  return kOk;
}

int ViewCache::TakeAheadHandle(const WalkOrder& order, DirRef& ref) {
  ref.ahead = ReadAhead::Taken();
  if (!readAhead_) return -1;
  ref.ahead = readAhead_->Take(order, true);
  // A handle opened before the last key read may name what stood there
  // before the user's pause (a directory since moved or mounted over): the
  // directory is opened again, as its view would be read again.
  if (!ref.ahead.handle ||
      (keyReads_ && keyReads_->Now() != ref.ahead.keyEpoch)) {
    ref.ahead = ReadAhead::Taken();
    return -1;
  }
  return ref.ahead.handle->fd;
}

bool ViewCache::TakeReadAhead(DirRef& ref, const struct stat& st) {
  if (!readAhead_ || ref.dir->order.empty()) return false;
  ReadAhead::Taken taken = ref.ahead.handle && ref.ahead.handle == ref.dir->shared
                               ? std::move(ref.ahead)
                               : readAhead_->Take(ref.dir->order);
  ref.ahead = ReadAhead::Taken();
  // Only a view of this very directory, unchanged since it was read, and
  // read after the last key read: else it is read again, as now.
  if (!taken.view || !taken.view->Matches(st)) return false;
  if (keyReads_ && keyReads_->Now() != taken.keyEpoch) return false;
  ref.view = std::move(taken.view);
  ref.view->SetReadEpoch(taken.keyEpoch);
  ref.reused = false;
  // The readers queued its subdirectories when they read it.
  ref.dir->queuedAhead = true;
  return true;
}

void ViewCache::NoteListing(DirRef& ref) {
  ref.view->NoLongerAsRead();
  KeepRecent(ref.view);
  ref.dir->listed = ref.view;
  if (readAhead_) {
    const bool queue = !ref.dir->queuedAhead;
    ref.dir->queuedAhead = true;
    if (queue && !ref.dir->shared) {
      ref.dir->shared = std::make_shared<DirHandle>(ref.dir->fd);
    }
    readAhead_->Listed(ref.dir->shared, ref.dir->dev, ref.dir->order,
                       queue ? ref.view.get() : nullptr);
  }
}

void ViewCache::ProgramRan() {
  for (const auto& [key, known] : views_) {
    if (std::shared_ptr<DirView> view = known.lock()) view->NoLongerAsRead();
  }
}

size_t ViewCache::PurgeExpired() {
  std::erase_if(views_, [](const auto& view) { return view.second.expired(); });
  return views_.size();
}

namespace {

bool StatEntry(DirRef& ref, size_t index, struct stat& st) {
  ViewEntry& entry = ref.view->At(index);
  if (::fstatat(ref.dir->fd, entry.hostName.c_str(), &st,
                AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
    if (errno == ENOENT) entry.removed = true;
    return false;
  }
  DescribeEntry(st, entry.hostName, entry);
  return true;
}

}  // namespace

bool Restat(DirRef& ref, size_t index, struct stat& st) {
  ref.view->NoLongerAsRead();
  return StatEntry(ref, index, st);
}

bool LookAgain(DirRef& ref, size_t index, struct stat& st) {
  if (!ref.view->AsRead()) return StatEntry(ref, index, st);
  if (!StatEntry(ref, index, st)) return false;
  ref.view->At(index).shown = IdentityOf(st);
  return true;
}

void TouchView(DirRef& ref) {
  struct stat st;
  if (::fstat(ref.dir->fd, &st) == 0 && ref.view->SameDirectory(st)) {
    ref.view->Touch(st);
  }
}

}  // namespace dos
