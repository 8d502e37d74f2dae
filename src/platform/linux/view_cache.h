// The cache of DOS views of the Linux Dos: the view of each directory the
// layer has open, kept by device and inode while the directory is
// unchanged, read again (or brought up to date in place) when it has
// changed, and taken from the readers ahead of the walk when they have
// read it. The walk's side of the hand-off with the read-ahead pool lives
// here too: the handles and views the readers made, and the directories
// the walk gives them to read.
//
// Every look at a directory takes its status from its own handle (fstat):
// its device is the one it is on now, whatever its parent's listing said
// of its name (a file system may have been mounted over it since).
//
// Shortcuts the benchmark asked for, each guarded as its comment says:
// - a view read ahead, taken only when the directory's own fstat shows it
//   unchanged and it was read after the last key read;
// - a handle the readers opened, taken only when it was opened after the
//   last key read (they open below the same parent, without following a
//   link, as the resolver does);
// - the view of the directory listed or resolved last, kept alive so that
//   the change that follows a listing finds it (Matches decides whether it
//   is still good).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "platform/code_page.h"
#include "platform/key_epoch.h"
#include "platform/linux/dir_view.h"
#include "platform/linux/mount_table.h"
#include "platform/linux/open_dir.h"
#include "platform/linux/read_ahead.h"

namespace dos {

// Used from the walk's thread alone (the readers reach it only through
// the pool's hand-off), so it needs no lock.
class ViewCache {
 public:
  // keyReads and readAhead may be null (no key reads counted; nothing read
  // ahead); both, and mounts, outlive the cache.
  ViewCache(CodePage cp, MountTable& mounts, const KeyEpoch* keyReads,
            ReadAhead* readAhead);
  ViewCache(const ViewCache&) = delete;
  ViewCache& operator=(const ViewCache&) = delete;

  // The view of ref.dir: kept when it is known and unchanged, else read.
  int ViewOf(DirRef& ref);

  // The handle the readers opened for the directory at order, and what they
  // read through it, into ref.ahead; -1 when they have none.
  int TakeAheadHandle(const WalkOrder& order, DirRef& ref);
  // The walk lists ref.dir with ref.view: the view is kept as the recent
  // one and as the one its search lists, and the readers are told (its
  // subdirectories queued for them the first time).
  void NoteListing(DirRef& ref);

  // Keeps the view alive as the one resolved last, and the one before it
  // (the start directory's view, read in the look for the configuration
  // file, outlives the look in the home and on PATH that follows, and the
  // walk lists it without reading it again).
  void KeepRecent(const std::shared_ptr<DirView>& view) {
    if (view == recent_) return;
    before_ = std::move(recent_);
    recent_ = view;
  }
  void ForgetRecent() {
    recent_.reset();
    before_.reset();
  }
  // Another program has run: it may have changed any entry that a view
  // holds, so every view's entries are looked at again when listed.
  void ProgramRan();
  // Drops the entries of views gone; how many are left.
  size_t PurgeExpired();

 private:
  // The view of ref.dir read ahead, when it is still what the directory
  // (whose fstat is st) holds and was read after the last key read.
  bool TakeReadAhead(DirRef& ref, const struct stat& st);

  CodePage cp_;
  MountTable& mounts_;
  const KeyEpoch* keyReads_;
  ReadAhead* readAhead_;
  std::map<std::pair<uint64_t, uint64_t>, std::weak_ptr<DirView>> views_;
  std::shared_ptr<DirView> recent_;
  std::shared_ptr<DirView> before_;
};

// The entry (index in ref's view) as the host has it now, taken into the
// view; false (errno set) when it is gone.
bool Restat(DirRef& ref, size_t index, struct stat& st);
// As Restat for a caller that only looks: a view still as read takes the
// entry as a new read would (what a listing will show and a change be held
// to), and stays as read.
bool LookAgain(DirRef& ref, size_t index, struct stat& st);
// Takes the directory's time after the program's own change.
void TouchView(DirRef& ref);

}  // namespace dos
