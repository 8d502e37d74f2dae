// The resolver of the Linux Dos: a DOS path to the directory handle it
// names and the entry of that directory's DOS view. Each component is
// found by its DOS name in its parent's view and opened below the parent's
// handle without following a link, from the drive's root or from the
// longest leading directory that a search still holds open. A handle so
// kept may have moved since: before a change the caller re-checks it from
// the root (CheckForChange, beneath_root.h).
//
// The open directories are looked up by views of one key string that is
// built once per resolution (no string is made for a lookup): what that
// saves is an allocation per component of every path of a walk; a key is
// the DOS path itself, so a match is exact.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/code_page.h"
#include "platform/linux/drive_map.h"
#include "platform/linux/layer_hooks.h"
#include "platform/linux/open_dir.h"
#include "platform/linux/protection.h"
#include "platform/linux/trash.h"
#include "platform/linux/view_cache.h"

namespace dos {

// Used from the walk's thread alone, so it needs no lock.
class PathResolver {
 public:
  // drives, views, protection, hooks and trash outlive the resolver. The
  // trash's directories (trash.h) are never entered, as version-control
  // directories are not; trash may be null (then none is known).
  PathResolver(DriveTable& drives, CodePage cp, ViewCache& views,
               Protection& protection, const LayerHooks& hooks,
               const Trash* trash = nullptr);
  PathResolver(const PathResolver&) = delete;
  PathResolver& operator=(const PathResolver&) = delete;

  // Takes a DOS path apart: expanded against the current directories
  // (unless it is a full path as a walk gives it), components upper-cased.
  int Parse(const std::string& path, DosPath& parsed);
  // Opens the directory of parts[0, count), starting from the longest
  // prefix that is open already (a directory whose search is open: then
  // ref.kept, and a change must CheckForChange first).
  // listing: the last directory is opened to be listed, so a handle that
  // the readers opened for it is taken instead of opening it again.
  int OpenDirectory(Drive& drive, const std::vector<std::string>& parts,
                    size_t count, DirRef& ref, bool listing = false);
  // The directory holding the last component of a path, its view, and the
  // index of that entry (DirView::kNone for a drive's root).
  // byListing: in a directory of an open search, by the view it lists,
  // without looking at the directory again (for a change, which checks the
  // path from the root and the entry against what was shown itself).
  // The view is no longer as read: the caller may change the entry or a
  // file of the directory, which a listing must look at again.
  int ResolveEntry(const std::string& path, DirRef& ref, size_t& index,
                   bool byListing = false);
  // As ResolveEntry for a caller that only looks at the entry (its
  // attributes, its host path, its content): the view stays as read.
  int LookUpEntry(const std::string& path, DirRef& ref, size_t& index);
  // As ResolveEntry, but a missing last component is no error: index is
  // kNone and leaf is its name (empty for a root).
  int ResolveParent(const std::string& path, DirRef& ref, size_t& index,
                    std::string& leaf, bool byListing = false);
  // The view of ref.dir (ViewCache::ViewOf), and what Protection makes of
  // it: kAccessDenied for a directory that cannot be listed.
  int ViewOf(DirRef& ref);
  // What the listings and the changes ask about the entries they act on.
  Protection& Protections() { return protection_; }

  // A directory removed: no path through it resolves by its old handle.
  void ForgetOpenDirs(const std::string& dosPath);

  // The DOS path ("C:\" or "C:\A\B") of a host directory, given with its
  // links resolved; kPathNotFound when it lies on no drive or cannot be
  // named through the DOS views.
  int DosPathOf(const std::string& hostDir, std::string& dosPath);
  // The host path of the entry that a DOS path names (a directory without
  // a trailing "/"), checked from the root to lead to what was listed.
  int HostPathOf(const std::string& dosPath, std::string& hostPath);
  // The host path below the drive's root of the entry that a DOS path
  // names, as code-page text, when a component of that DOS path hides its
  // host name (an alias, a converted character, a name that another entry
  // of its directory shares upper-cased); empty otherwise.
  std::string HostPathToShow(const std::string& dosPath);

 private:
  int Resolve(const std::string& path, DirRef& ref, size_t& index, std::string& leaf,
              bool byListing, bool lookOnly);

  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };

  DriveTable& drives_;
  CodePage cp_;
  ViewCache& views_;
  Protection& protection_;
  const LayerHooks& hooks_;
  const Trash* trash_;
  // Directories open for a search still in progress, so that paths through
  // them resolve without the host being asked again.
  std::unordered_map<std::string, std::weak_ptr<OpenDir>, KeyHash, std::equal_to<>>
      openDirs_;
  std::string keyScratch_;
  std::vector<size_t> keyEnds_;
  size_t purgeAt_ = 64;
};

}  // namespace dos
