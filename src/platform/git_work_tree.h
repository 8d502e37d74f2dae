// A git work tree's index, found and read without running git (which in an
// untrusted repository could run its hooks or its fsmonitor): where a
// directory's ".git" leads (a git directory, or a ".git" file naming one,
// as a linked worktree's or a submodule's does), which paths its index
// lists, and whether a directory is itself a git directory (a bare
// repository, or one by another name).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_source.h"
#include "platform/path_set.h"

namespace dos {

// Where the ".git" of a directory leads.
struct GitLocation {
  enum Kind {
    kNone,        // no ".git" there: not the top of a work tree
    kFound,       // gitDir and indexFile below are the work tree's
    kUnreadable,  // a ".git" that names no git directory this can read
  };
  Kind kind = kNone;
  std::filesystem::path gitDir;     // the work tree's own git directory
  std::filesystem::path indexFile;  // its index (gitDir/index)
  std::string problem;              // kUnreadable: why
};

// Looks at workTree/.git: a directory (links followed) is the git
// directory; a file "gitdir: <path>" names it, relative to workTree or
// absolute (a linked worktree's .git/worktrees/NAME, whose own index is
// there, or a submodule's .git/modules/NAME). A ".git" of any other kind,
// a link that leads nowhere included, is kUnreadable.
GitLocation LocateGitDir(FileSource& files, const std::filesystem::path& workTree);

// What a work tree's index says about the paths below its top.
struct TrackedPaths {
  enum State {
    kListed,     // paths holds what the index lists
    kEveryFile,  // the index is missing or cannot be read: paths holds all
  };
  State state = kEveryFile;
  PathSet paths;        // relative to the work tree's top, "src/main.c"
  std::string problem;  // kEveryFile: why
  explicit TrackedPaths(bool foldCase) : paths(foldCase) {}
};

// Reads the index that LocateGitDir found, with the shared index of a
// split index (sharedindex.<hash> in the same git directory). Anything
// short of a whole, well-formed index (no ".git" target, no index, a
// truncated or garbled one, a missing shared index) gives kEveryFile,
// whose set holds every path. foldCase: see PathSet.
TrackedPaths LoadTrackedPaths(FileSource& files, const GitLocation& where,
                              bool foldCase);

// Tells, from a directory's entries taken one by one, whether the
// directory is a git directory: a HEAD file (or link) with objects and
// refs directories (or links), as a bare repository and a git directory
// by another name have. kind is the entry's own (links not followed).
class GitDirSigns {
 public:
  void Note(std::string_view name, FileKind kind);
  bool IsGitDir() const { return head_ && objects_ && refs_; }

 private:
  bool head_ = false;
  bool objects_ = false;
  bool refs_ = false;
};

}  // namespace dos
