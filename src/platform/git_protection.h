// What git keeps, for a walk on any host: where each open directory stands
// in the work tree that holds it (taken from its parent, from above a
// drive's root, or its own while its listing shows a ".git"), whether the
// index lists an entry, and what lies above a drive's root (the nearest
// work tree that holds it, and a git directory on the way, which shuts
// the drive). Each work tree's index is read once (those around a drive's
// root, given a thread to read them on, while the host goes on), and its
// file's stamp is looked at again at the first look after each key read
// and before each change, so that a "git add" made while the program
// waited at a question counts. The host gives the paths, the identities of
// its directories and what its listings show; the rules are here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/file_source.h"
#include "platform/key_epoch.h"
#include "platform/tracked_files.h"

namespace dos {

// Where one open directory stands.
struct GitScope {
  TrackedScope inherited;  // from its parent, or from above a drive's root
  TrackedScope own;        // its own work tree, while it holds a ".git"
  bool top = false;        // own applies
  TrackedScope& Tracked() { return top ? own : inherited; }
  const TrackedScope& Tracked() const { return top ? own : inherited; }
};

// A directory above a drive's root, as the host found it: its path and
// what tells it from every other directory (device and inode, volume and
// file ID).
struct DirAbove {
  std::filesystem::path path;
  uint64_t idHigh = 0;
  uint64_t idLow = 0;
};

// What lies above a drive's root.
struct AboveRoot {
  bool shut = false;     // a git directory on the way: the drive lists nothing
  TrackedScope tracked;  // the work tree that holds the root
};

class GitProtection {
 public:
  // files and keyReads outlive the protection; keyReads may be null (a
  // work tree's index is then looked at again before changes only).
  // foldCase: see PathSet. aside, when not null, outlives the protection:
  // the indexes of the work trees around a drive's root are read there
  // (LookAbove, StartAt) while the host goes on.
  GitProtection(FileSource& files, bool foldCase, const KeyEpoch* keyReads,
                LoadsAside* aside = nullptr)
      : files_(files), keyReads_(keyReads), trees_(files, foldCase, aside) {}

  // The directory dir (with its identity) holds a ".git", seen before its
  // listing: its index is read aside from now, for the Look that follows.
  void StartAt(const std::filesystem::path& dir, uint64_t idHigh, uint64_t idLow) {
    TopOf(dir, idHigh, idLow, true);
  }

  // above: the directories above the drive's root at root, the nearest
  // first, up to the root's file system boundary. The nearest that holds
  // a ".git" is the work tree of the root; a git directory on the way (a
  // bare repository the drive lies in) shuts the drive.
  AboveRoot LookAbove(const std::filesystem::path& root,
                      const std::vector<DirAbove>& above);

  // The scope of a drive's root, and of the subdirectory name of dir.
  static GitScope AtRoot(const AboveRoot& above) {
    GitScope root;
    root.inherited = above.tracked;
    return root;
  }
  static GitScope Below(const GitScope& dir, std::string_view name) {
    GitScope below;
    below.inherited = WorkTrees::Below(dir.Tracked(), name);
    return below;
  }

  // The directory at path (of scope, with its identity) has just been
  // listed; holdsDotGit: the listing shows a ".git" in it, so it is the
  // top of a work tree of its own.
  template <typename Path>
  void Look(GitScope& scope, bool holdsDotGit, const Path& path, uint64_t idHigh,
            uint64_t idLow) {
    if (!holdsDotGit) {
      scope.top = false;
    } else if (!scope.top) {
      scope.own = TopOf(path, idHigh, idLow);
      scope.top = true;
    }
    Freshen(scope.Tracked(), false);
  }

  // Whether the index lists the entry name of a directory of this scope
  // (every entry of a work tree whose index cannot be read): for a
  // listing, the index looked at again once after each key read.
  bool Tracks(GitScope& scope, std::string_view name) {
    Freshen(scope.Tracked(), false);
    return WorkTrees::Tracks(scope.Tracked(), name);
  }
  // Before a change: the index is looked at again first.
  void LookAgain(GitScope& scope) { Freshen(scope.Tracked(), true); }
  // Tracks will soon be asked about name (PathSet::Prefetch).
  static void WillAsk(const GitScope& scope, std::string_view name) {
    WorkTrees::WillAsk(scope.Tracked(), name);
  }

 private:
  TrackedScope TopOf(const std::filesystem::path& dir, uint64_t idHigh, uint64_t idLow,
                     bool aside = false);
  // The index looked at again, unless (always false) it was since the last
  // key read: the walk asks this for every entry, so the test is inline.
  void Freshen(TrackedScope& scope, bool always) {
    if (!scope.tree) return;
    const uint64_t now = Now();
    if (always || scope.tree->lookedAt != now) LookAt(*scope.tree, now);
  }
  void LookAt(WorkTree& tree, uint64_t now);
  uint64_t Now() const { return keyReads_ ? keyReads_->Now() + 1 : 1; }

  FileSource& files_;
  const KeyEpoch* keyReads_;
  WorkTrees trees_;
};

// Is the directory at dir a git directory by its entries: a HEAD file and
// objects and refs directories (links followed), as a bare repository
// and a git directory by another name have?
bool IsGitDirAt(FileSource& files, const std::filesystem::path& dir);

}  // namespace dos
