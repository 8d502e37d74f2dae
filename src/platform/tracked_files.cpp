// The work trees of a walk, their indexes and the scope of each directory.
#include "platform/tracked_files.h"

namespace dos {
namespace fs = std::filesystem;

WorkTree::WorkTree(fs::path top, bool foldCase)
    : top_(std::move(top)), tracked_(foldCase) {}

// A read still under way ends before what it fills goes (the job waits).
WorkTree::~WorkTree() = default;

WorkTrees::~WorkTrees() {
  for (auto& [id, known] : trees_) {
    if (const std::shared_ptr<WorkTree> tree = known.lock()) tree->loading_.reset();
  }
}

void WorkTrees::Finish(WorkTree& tree) {
  const std::unique_ptr<LoadsAside::Job> job = std::move(tree.loading_);
  try {
    job->Finish();
  } catch (...) {
    // A read that failed half way protects every file, as an unreadable
    // index does, should anything still ask.
    tree.tracked_.state = TrackedPaths::kEveryFile;
    tree.tracked_.paths.Clear();
    tree.tracked_.paths.AddSubtree("");
    ++tree.generation_;
    throw;
  }
}

void WorkTrees::Load(WorkTree& tree) {
  tree.where_ = LocateGitDir(files_, tree.top_);
  tree.stamped_ = tree.where_.kind == GitLocation::kFound &&
                  files_.StampOf(tree.where_.indexFile, tree.stamp_);
  tree.tracked_ = LoadTrackedPaths(files_, tree.where_, foldCase_);
  ++tree.generation_;
}

TrackedScope WorkTrees::Top(const fs::path& dir, uint64_t idHigh, uint64_t idLow,
                            bool aside) {
  std::weak_ptr<WorkTree>& known = trees_[{idHigh, idLow}];
  std::shared_ptr<WorkTree> tree = known.lock();
  if (!tree) {
    tree = std::make_shared<WorkTree>(dir, foldCase_);
    if (aside && aside_) {
      WorkTree* const loaded = tree.get();
      tree->loading_ = aside_->Start([this, loaded] { Load(*loaded); });
    } else {
      Load(*tree);
    }
    known = tree;
  }
  if (recent_[0] != tree) {
    recent_[1] = std::move(recent_[0]);
    recent_[0] = tree;
  }
  // Trees no scope holds any more are dropped now and then, so that the
  // map stays small in a walk over many repositories.
  if (trees_.size() > 64) {
    std::erase_if(trees_, [](const auto& one) { return one.second.expired(); });
  }
  TrackedScope top;
  if (!tree->loading_) {
    top.scope = tree->tracked_.paths.Root();
    top.generation = tree->generation_;
  }
  top.tree = std::move(tree);
  return top;
}

TrackedScope WorkTrees::Inside(const TrackedScope& dir, std::string_view path) {
  TrackedScope inside;
  if (!dir.tree) return inside;
  inside.tree = dir.tree;
  inside.path = dir.path;
  if (!path.empty()) {
    if (!inside.path.empty()) inside.path += '/';
    inside.path += path;
  }
  if (dir.tree->loading_) return inside;  // taken at its first lookup
  inside.generation = dir.tree->generation_;
  inside.scope = dir.tree->tracked_.paths.ScopeOf(inside.path);
  return inside;
}

TrackedScope WorkTrees::Below(const TrackedScope& dir, std::string_view name) {
  TrackedScope below;
  if (!dir.tree) return below;
  if (dir.tree->loading_ || dir.generation != dir.tree->generation_) return Inside(dir, name);
  below.tree = dir.tree;
  below.path.reserve(dir.path.size() + 1 + name.size());
  below.path = dir.path;
  if (!below.path.empty()) below.path += '/';
  below.path += name;
  below.generation = dir.generation;
  below.scope = dir.tree->tracked_.paths.Enter(dir.scope, name);
  return below;
}

bool WorkTrees::Tracks(TrackedScope& dir, std::string_view name) {
  if (!dir.tree) return false;
  WorkTree& tree = *dir.tree;
  Ready(tree);
  if (dir.generation != tree.generation_) {
    dir.scope = tree.tracked_.paths.ScopeOf(dir.path);
    dir.generation = tree.generation_;
  }
  return tree.tracked_.paths.Contains(dir.scope, name);
}

void WorkTrees::Refresh(WorkTree& tree) {
  Ready(tree);
  // An index found before is looked at alone; a work tree without one
  // looks for its ".git" again.
  if (tree.where_.kind == GitLocation::kFound) {
    FileStamp now;
    const bool stamped = files_.StampOf(tree.where_.indexFile, now);
    if (stamped == tree.stamped_ && (!stamped || now == tree.stamp_)) return;
  } else if (LocateGitDir(files_, tree.top_).kind == tree.where_.kind) {
    return;
  }
  Load(tree);
}

}  // namespace dos
