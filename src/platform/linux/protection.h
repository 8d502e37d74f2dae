// What the Linux Dos never lets a clean-up touch, beside what the DOS views
// show: the files that a git work tree tracks and those that dpkg
// installed (read-only, never deleted), the directories that dpkg installed
// (never removed as empty), and the directories that cannot be listed: a
// git directory told by its entries (a bare repository, or one by another
// name), the installed system's directories of the host's root reached from
// above, and every directory of a drive whose root lies in version-control
// metadata. Each directory that the resolver opens carries its
// ProtectionScope: where it stands in the work tree that holds it and in
// dpkg's records; the listing and the changes ask Protection about its
// entries.
//
// What it costs: nothing per entry read. Per directory listed, a look in
// its sorted view for ".git" and "HEAD"; per entry handed out in a work
// tree (or below a path dpkg records), one hash lookup; per work tree, its
// index read once, and its file's stamp looked at again (one stat) at the
// first listing after each key read and before each change, so that a
// "git add" made while the program waited at a question counts. The index
// of a work tree around a drive's root is read on a thread of its own from
// the moment the root is opened, while dpkg's records are looked at and
// the root is listed; the first entry that needs it waits for it.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dpkg_files.h"
#include "platform/git_protection.h"
#include "platform/key_epoch.h"
#include "platform/linux/read_ahead.h"
#include "platform/linux/system_dirs.h"
#include "platform/path_set.h"

namespace dos {

class HostFiles;
struct DirRef;
struct Drive;
struct OpenDir;
struct ViewEntry;
class DriveTable;

// Where one open directory stands.
struct ProtectionScope {
  GitScope git;            // in the work tree that holds it
  PathScope installed;     // its path from the host's root in dpkg's set
  bool inInstalled = false;  // dpkg's set was read and holds paths here
  bool root = false;       // a drive's root
};

class Protection {
 public:
  // hostRoot: the host's root directory ("/"; a fixture tree in tests).
  // keyReads may be null (then a work tree's index is looked at again only
  // before changes); drives and keyReads outlive the protection.
  // readAhead, when not null, searches dpkg's records side by side with
  // the walk's thread; it outlives the protection.
  Protection(std::string hostRoot, const DriveTable& drives, const KeyEpoch* keyReads,
             ReadAhead* readAhead);
  ~Protection();
  Protection(const Protection&) = delete;
  Protection& operator=(const Protection&) = delete;

  // The layer is made and the program's own start (its break signals) is
  // next: dpkg's records are read from the first root opened after this,
  // never while the layer is being made (they are read side by side on
  // the readers' threads, and a start that waits on them looks idle).
  // cacheDir (empty: none) keeps the answer of the look between runs
  // (installed_answer.h).
  void Start(std::string cacheDir = {}) {
    started_ = true;
    cacheDir_ = std::move(cacheDir);
  }
  // The directory at hostDir (the program's own homes) is never listed
  // when the walk reaches it from above, as the system's directories are
  // not; nothing when it cannot be looked at.
  void KeepApart(const std::string& hostDir);

  // A drive's root just opened: what lies above it (the work tree that
  // holds it, version-control metadata around it), looked at once a drive.
  void AtRoot(const Drive& drive, OpenDir& root);
  // The subdirectory name of parent just opened as child.
  void Below(const OpenDir& parent, std::string_view name, OpenDir& child);
  // ref.view has just been taken for ref.dir: its own ".git" is taken into
  // account; kAccessDenied when the directory cannot be listed.
  int Look(DirRef& ref);

  // The marks an entry of dir's view gets beyond its own: read-only for a
  // file that a work tree tracks or dpkg installed (and for a ".git" file,
  // a work tree's link to its git directory), hidden for a directory found
  // to be a git directory.
  uint8_t Marks(OpenDir& dir, const ViewEntry& entry);
  // Marks will soon be asked about the entry name of dir: its lookups are
  // started now (a listing asks this a few entries ahead).
  void WillMark(const OpenDir& dir, std::string_view name) const;
  // Before a change to the entry index of ref's view, with the work tree's
  // index looked at again: a file that is kept (Marks gives read-only), or a
  // directory that is never removed (dpkg installed it, the index lists it
  // or cannot be read).
  bool KeepsFile(DirRef& ref, size_t index);
  bool KeepsDir(DirRef& ref, size_t index);

 private:
  struct RootState;

  void StartOwnIndex(const OpenDir& root);
  void ReadInstalledOnce();
  bool InstalledMayLieUnder(const std::vector<std::string>& directories);
  uint64_t StampOf(const RecordSearch& search);
  RootState* StateOf(const Drive& drive);
  bool InstalledHere(const ProtectionScope& scope, std::string_view name) const;

  std::string hostRoot_;
  const DriveTable& drives_;
  ReadAhead* readAhead_;
  std::unique_ptr<HostFiles> files_;
  std::unique_ptr<LoadsAside> aside_;  // a work tree's index read meanwhile
  GitProtection git_;
  std::vector<DirId> systemDirs_;  // sorted: and the homes kept apart
  std::vector<DirId> gitDirs_;     // sorted: git directories met so far
  bool started_ = false;
  std::string cacheDir_;
  bool installedRead_ = false;
  std::optional<InstalledPaths> installed_;
  std::array<std::unique_ptr<RootState>, 26> roots_;
};

}  // namespace dos
