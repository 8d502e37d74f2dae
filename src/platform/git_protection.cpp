// The scopes of a walk in the work trees that hold its directories, and
// what lies above a drive's root.
#include "platform/git_protection.h"

#include <string>

namespace dos {
namespace fs = std::filesystem;

AboveRoot GitProtection::LookAbove(const fs::path& root, const std::vector<DirAbove>& above) {
  AboveRoot found;
  bool inTree = false;
  // The path from the directory above[i] down to the root: the names of
  // the directories between, then the root's own.
  std::string rel;
  std::string name;
  if (!BytesOfPath(root.filename(), rel)) rel.clear();
  for (size_t i = 0; i < above.size() && !found.shut; ++i) {
    const DirAbove& dir = above[i];
    if (IsGitDirAt(files_, dir.path)) {
      found.shut = true;
    } else if (!inTree && files_.KindOf(dir.path / ".git", false) != FileKind::kMissing) {
      inTree = true;
      found.tracked = WorkTrees::Inside(TopOf(dir.path, dir.idHigh, dir.idLow, true), rel);
    }
    if (!inTree && BytesOfPath(dir.path.filename(), name) && !name.empty()) {
      rel = name + "/" + rel;
    }
  }
  return found;
}

TrackedScope GitProtection::TopOf(const fs::path& dir, uint64_t idHigh, uint64_t idLow,
                                  bool aside) {
  TrackedScope top = trees_.Top(dir, idHigh, idLow, aside);
  if (top.tree->lookedAt == 0) top.tree->lookedAt = Now();
  return top;
}

void GitProtection::LookAt(WorkTree& tree, uint64_t now) {
  trees_.Refresh(tree);
  tree.lookedAt = now;
}

bool IsGitDirAt(FileSource& files, const fs::path& dir) {
  return files.KindOf(dir / "HEAD", true) == FileKind::kFile &&
         files.KindOf(dir / "objects", true) == FileKind::kDirectory &&
         files.KindOf(dir / "refs", true) == FileKind::kDirectory;
}

}  // namespace dos
