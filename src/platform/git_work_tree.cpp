// Finding a work tree's git directory and reading its index.
#include "platform/git_work_tree.h"

#include "platform/git_index.h"

namespace dos {
namespace fs = std::filesystem;
namespace {

// Turns a directory's ".git" into the set of paths its index lists, in two steps: LocateGitDir
// finds the git directory and the index file in it, then LoadTrackedPaths opens that index and
// fills a TrackedPaths. A failure at either step travels as text in problem and ends in EveryFile,
// so the caller gets a set that covers every path instead of a partial one. GitDirSigns stands
// apart from this: it is fed a directory's entries one by one and only keeps flags.
constexpr std::string_view kGitFilePrefix = "gitdir: ";
constexpr size_t kLargestGitFile = size_t{1} << 16;

// The git directory that a ".git" file names, as git reads one: the
// "gitdir: " line, its line end dropped, relative to the file's directory.
bool ReadGitFile(FileSource& files, const fs::path& workTree, fs::path& gitDir,
                 std::string& problem) {
  std::string text;
  if (files.ReadWhole(workTree / ".git", kLargestGitFile, text) != FileRead::kRead) {
    problem = "the .git file cannot be read";
    return false;
  }
  // compare clips its count to the text's length, so an empty or short file compares unequal here,
  // and remove_prefix below stays within bounds.
  if (text.compare(0, kGitFilePrefix.size(), kGitFilePrefix) != 0) {
    problem = "the .git file does not name a git directory";
    return false;
  }
  std::string_view named(text);
  named.remove_prefix(kGitFilePrefix.size());
  // Only line ends go: "gitdir: ../x\r\n" leaves "../x", while trailing spaces stay part of the
  // path.
  while (!named.empty() && (named.back() == '\n' || named.back() == '\r')) {
    named.remove_suffix(1);
  }
  fs::path target;
  if (named.empty() || named.find('\0') != std::string_view::npos ||
      !PathFromBytes(named, target)) {
    problem = "the .git file does not name a git directory";
    return false;
  }
  // A relative target is joined but not normalized: "../m" in /w/sub gives /w/sub/../m.
  gitDir = target.is_absolute() ? target : workTree / target;
  return true;
}

class SharedIndexFiles : public SharedIndexSource {
 public:
  SharedIndexFiles(FileSource& files, const fs::path& gitDir)
      : files_(files), gitDir_(gitDir) {}
  bool OpenShared(std::string_view hexHash, std::unique_ptr<ByteStream>& stream) override {
    const fs::path name = gitDir_ / ("sharedindex." + std::string(hexHash));
    return files_.Open(name, stream) == FileRead::kRead;
  }

 private:
  FileSource& files_;
  fs::path gitDir_;
};

// The set is cleared first because a failed index read may have left some of its paths there.
void EveryFile(TrackedPaths& tracked, std::string problem) {
  tracked.state = TrackedPaths::kEveryFile;
  tracked.paths.Clear();
  tracked.paths.AddSubtree("");
  tracked.problem = std::move(problem);
}

}  // namespace

GitLocation LocateGitDir(FileSource& files, const fs::path& workTree) {
  GitLocation where;
  const fs::path dotGit = workTree / ".git";
  switch (files.KindOf(dotGit, true)) {
    case FileKind::kMissing:
      // A link that leads nowhere is still a ".git": a broken repository.
      if (files.KindOf(dotGit, false) == FileKind::kLink) {
        where.kind = GitLocation::kUnreadable;
        where.problem = "the .git link leads nowhere";
      }
      // Without a ".git" of any kind, kind is still its default kNone.
      return where;
    case FileKind::kDirectory:
      where.gitDir = dotGit;
      break;
    case FileKind::kFile:
      if (!ReadGitFile(files, workTree, where.gitDir, where.problem)) {
        where.kind = GitLocation::kUnreadable;
        return where;
      }
      break;
    default:
      where.kind = GitLocation::kUnreadable;
      where.problem = "the .git entry is neither a directory nor a file";
      return where;
  }
  where.kind = GitLocation::kFound;
  where.indexFile = where.gitDir / "index";
  return where;
}

TrackedPaths LoadTrackedPaths(FileSource& files, const GitLocation& where,
                              bool foldCase) {
  TrackedPaths tracked(foldCase);
  if (where.kind != GitLocation::kFound) {
    // LocateGitDir leaves problem empty for kNone, so that case brings its own text.
    EveryFile(tracked, where.kind == GitLocation::kNone ? "no .git" : where.problem);
    return tracked;
  }
  std::unique_ptr<ByteStream> index;
  switch (files.Open(where.indexFile, index)) {
    case FileRead::kRead:
      break;
    case FileRead::kMissing:
      EveryFile(tracked, "the work tree has no index");
      return tracked;
    case FileRead::kFailed:
      EveryFile(tracked, "the index cannot be read");
      return tracked;
  }
  SharedIndexFiles shared(files, where.gitDir);
  std::string problem;
  if (!ReadGitIndexPaths(*index, shared, tracked.paths, problem)) {
    EveryFile(tracked, problem);
    return tracked;
  }
  // Set only after the whole read succeeded; until then the state is the default kEveryFile.
  tracked.state = TrackedPaths::kListed;
  return tracked;
}

void GitDirSigns::Note(std::string_view name, FileKind kind) {
  // The kind is that of the entry itself, so a link may stand for either a file or a directory and
  // counts as both. The flags are only ever raised, so the order of the entries does not matter.
  const bool fileLike = kind == FileKind::kFile || kind == FileKind::kLink;
  const bool dirLike = kind == FileKind::kDirectory || kind == FileKind::kLink;
  if (name == "HEAD") {
    head_ = head_ || fileLike;
  } else if (name == "objects") {
    objects_ = objects_ || dirLike;
  } else if (name == "refs") {
    refs_ = refs_ || dirLike;
  }
}

}  // namespace dos
