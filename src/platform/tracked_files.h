// Which files the git work trees met by a walk track, for a walk that goes
// down one directory at a time: each work tree's index read once and read
// again when its file has changed, and for each directory where it stands
// in the work tree that holds it (a nested repository or a submodule is a
// work tree of its own). Host-independent: the host says which directory
// holds a ".git" (its listing shows one), which directory the walk enters
// below which, and when an answer must take a new index into account. A
// host with other work to do before its first answer (a drive's root just
// opened) may have the first read of an index made on another thread
// (LoadsAside): scopes taken meanwhile wait for it at their first lookup.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_source.h"
#include "platform/git_work_tree.h"
#include "platform/path_set.h"

namespace dos {

// Runs work on a thread of its own while the caller goes on.
class LoadsAside {
 public:
  // One piece of work under way; destroying it waits for it to end.
  class Job {
   public:
    virtual ~Job() = default;
    // Waits for the work to end and raises what it raised.
    virtual void Finish() = 0;
  };
  virtual ~LoadsAside() = default;
  // The work started (or, when no thread can be had, done at once).
  virtual std::unique_ptr<Job> Start(std::function<void()> work) = 0;
};

// One work tree: where its index is and what it lists, as last read.
class WorkTree {
 public:
  WorkTree(std::filesystem::path top, bool foldCase);
  ~WorkTree();
  WorkTree(const WorkTree&) = delete;
  WorkTree& operator=(const WorkTree&) = delete;

  const std::filesystem::path& Top() const { return top_; }
  const TrackedPaths& Tracked() const { return tracked_; }
  // Counts the reads of the index: a scope taken from an earlier read is
  // taken again from its path.
  uint64_t Generation() const { return generation_; }
  // The host's own mark of when the index file was last looked at (the
  // Linux layer keeps its count of key reads here); 0 at first.
  uint64_t lookedAt = 0;

 private:
  friend class WorkTrees;
  std::filesystem::path top_;
  GitLocation where_;
  bool stamped_ = false;  // stamp_ is the index file's as it was read
  FileStamp stamp_;
  TrackedPaths tracked_;
  uint64_t generation_ = 0;
  // Its first read, while it is under way on another thread: nothing above
  // but top_ and lookedAt is touched until it has ended (WorkTrees::Ready).
  std::unique_ptr<LoadsAside::Job> loading_;
};

// Where a directory stands: the work tree whose index covers it (in none
// when tree is null) and its path from that tree's top.
struct TrackedScope {
  std::shared_ptr<WorkTree> tree;
  std::string path;         // "src/pkg"; "" at the top
  PathScope scope;          // of path, in the set of that generation
  uint64_t generation = 0;  // 0: scope not taken yet (the index was being read)
};

class WorkTrees {
 public:
  // files outlives the work trees. foldCase: see PathSet. aside, when not
  // null, outlives them too: Top(..., true) reads a new index there, with
  // files from its thread while the caller uses them from its own.
  WorkTrees(FileSource& files, bool foldCase, LoadsAside* aside = nullptr)
      : files_(files), foldCase_(foldCase), aside_(aside) {}
  // Waits for the reads still under way.
  ~WorkTrees();
  WorkTrees(const WorkTrees&) = delete;
  WorkTrees& operator=(const WorkTrees&) = delete;

  // The top of a work tree: the directory dir holds a ".git". idHigh and
  // idLow tell the directory from every other (device and inode on
  // Linux): while a scope holds its work tree, it is read only once.
  // aside: a work tree met for the first time has its index read on
  // aside's thread, and the call returns at once.
  TrackedScope Top(const std::filesystem::path& dir, uint64_t idHigh, uint64_t idLow,
                   bool aside = false);
  // The directory at path ("a/b") below dir.
  static TrackedScope Inside(const TrackedScope& dir, std::string_view path);
  // The subdirectory name of dir.
  static TrackedScope Below(const TrackedScope& dir, std::string_view name);
  // Whether the entry name directly in dir is listed by its work tree's
  // index (every entry of a work tree whose index cannot be read is); an
  // entry in no work tree is not.
  static bool Tracks(TrackedScope& dir, std::string_view name);
  // Tracks will soon be asked about name in dir (PathSet::Prefetch). A
  // scope not yet taken is left alone: its tree may still be being read.
  static void WillAsk(const TrackedScope& dir, std::string_view name) {
    if (dir.tree && dir.generation != 0 && dir.generation == dir.tree->Generation()) {
      dir.tree->Tracked().paths.Prefetch(dir.scope, name);
    }
  }
  // Reads the work tree's index again when its file has changed (or come
  // or gone) since it was read: one look at the file's stamp.
  void Refresh(WorkTree& tree);

 private:
  void Load(WorkTree& tree);
  // The tree's first read ended (waited for, when it was made aside).
  static void Ready(WorkTree& tree) {
    if (tree.loading_) Finish(tree);
  }
  static void Finish(WorkTree& tree);

  FileSource& files_;
  bool foldCase_;
  LoadsAside* aside_;
  std::map<std::pair<uint64_t, uint64_t>, std::weak_ptr<WorkTree>> trees_;
  // The work trees taken last, kept while no scope holds them: a path
  // resolved once (VELMOR.CFG looked for, a change) and then the walk do
  // not read one index twice.
  std::array<std::shared_ptr<WorkTree>, 2> recent_;
};

}  // namespace dos
