// What a clean-up never touches: the scope of each open directory, the
// directories that cannot be listed, and the entries that are kept.
#include "platform/linux/protection.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <future>
#include <system_error>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/linux/host_files.h"
#include "platform/linux/installed_answer.h"
#include "platform/linux/open_dir.h"
#include "platform/linux/signals.h"

namespace dos {
namespace {

std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// path relative to dir ("" for dir itself); false when it lies outside.
bool RelativeTo(std::string_view dir, std::string_view path, std::string& rel) {
  if (dir == "/") dir = "";
  if (path.substr(0, dir.size()) != dir) return false;
  if (path.size() == dir.size()) {
    rel.clear();
    return true;
  }
  if (path[dir.size()] != '/') return false;
  rel.assign(path.substr(dir.size() + 1));
  return true;
}

std::string ParentOf(const std::string& dir) {
  const size_t slash = dir.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : dir.substr(0, slash);
}

bool HasVersionControlPart(std::string_view path) {
  for (size_t pos = 0; pos < path.size();) {
    const size_t end = std::min(path.find('/', pos), path.size());
    if (IsVersionControlDir(path.substr(pos, end - pos))) return true;
    pos = end + 1;
  }
  return false;
}

FileKind KindOfEntry(const ViewEntry& entry) {
  switch (entry.kind) {
    case EntryKind::kDirectory: return FileKind::kDirectory;
    case EntryKind::kFile: return FileKind::kFile;
    case EntryKind::kLink: return FileKind::kLink;
    default: return FileKind::kOther;
  }
}

// A git directory by its entries: HEAD first, as nearly no other
// directory has one.
bool HoldsGitDir(const DirView& view) {
  GitDirSigns signs;
  for (const std::string_view name : {"HEAD", "objects", "refs"}) {
    const size_t at = view.FindHost(name);
    if (at == DirView::kNone) return false;
    signs.Note(name, KindOfEntry(view.At(at)));
  }
  return signs.IsGitDir();
}

void InsertSorted(std::vector<DirId>& ids, const DirId& id) {
  const auto at = std::lower_bound(ids.begin(), ids.end(), id);
  if (at == ids.end() || *at != id) ids.insert(at, id);
}

// Each piece of work on a thread of its own, which takes no signal (a
// break is the walk's thread's to see); done at once when no thread can
// be had.
class ThreadLoads : public LoadsAside {
 public:
  std::unique_ptr<Job> Start(std::function<void()> work) override {
    auto job = std::make_unique<FutureJob>();
    try {
      const ProcessSignalsHeldOff held;
      job->done = std::async(std::launch::async, work);
    } catch (const std::system_error&) {
      work();
    }
    return job;
  }

 private:
  struct FutureJob : Job {
    std::future<void> done;  // not valid: the work was done at once
    ~FutureJob() override {
      if (done.valid()) done.wait();
    }
    void Finish() override {
      if (done.valid()) done.get();
    }
  };
};

}  // namespace

// What lies above one drive's root, looked at once.
struct Protection::RootState {
  std::string root;      // the drive's root, its links resolved
  bool shut = false;     // the root lies in version-control metadata
  AboveRoot above;       // the work tree that holds the root
  bool installedKnown = false;  // the two below are set
  bool inInstalled = false;
  PathScope installed;
};

Protection::Protection(std::string hostRoot, const DriveTable& drives,
                       const KeyEpoch* keyReads, ReadAhead* readAhead)
    : hostRoot_(Canonical(hostRoot)),
      drives_(drives),
      readAhead_(readAhead),
      files_(std::make_unique<HostFiles>()),
      aside_(std::make_unique<ThreadLoads>()),
      git_(*files_, false, keyReads, aside_.get()),
      systemDirs_(SystemDirIds(hostRoot_)) {}

Protection::~Protection() = default;

void Protection::KeepApart(const std::string& hostDir) {
  struct stat st;
  if (::stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  InsertSorted(systemDirs_, {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
}

// ---- dpkg's records ----

void Protection::ReadInstalledOnce() {
  if (installedRead_) return;
  installedRead_ = true;
  std::vector<std::string> below;
  std::string rel;
  for (const Drive& drive : drives_.All()) {
    if (RelativeTo(hostRoot_, Canonical(drive.root), rel)) below.push_back(rel);
  }
  if (below.empty() || !InstalledMayLieUnder(below)) return;
  installed_ = LoadInstalledPaths(*files_, hostRoot_);
  if (installed_->state == InstalledPaths::kNoDatabase) installed_.reset();
}

// The records are independent files: every reader may look at them.
constexpr size_t kEveryHelper = static_cast<size_t>(-1);

// The stamp of the records. A look at one takes a microsecond or so when
// the system has it in memory, and the walk's thread makes them all; when
// the first few wait for the disk (a cold cache), the rest are looked at on
// the readers' threads side by side.
uint64_t Protection::StampOf(const RecordSearch& search) {
  std::vector<std::optional<FileStamp>> stamps(search.records.size());
  const auto look = [&](size_t record) {
    FileStamp stamp;
    if (files_->StampOf(search.records[record], stamp)) stamps[record] = stamp;
  };
  constexpr size_t kFirst = 16;
  constexpr auto kSlowLook = std::chrono::microseconds(20);
  const size_t first = std::min(kFirst, stamps.size());
  const auto started = std::chrono::steady_clock::now();
  for (size_t i = 0; i < first; ++i) look(i);
  const bool slow = std::chrono::steady_clock::now() - started > first * kSlowLook;
  if (readAhead_ && slow) {
    readAhead_->Share(stamps.size() - first, [&](size_t i) { look(first + i); },
                      kEveryHelper);
  } else {
    for (size_t i = first; i < stamps.size(); ++i) look(i);
  }
  return RecordSearchStamp(search, stamps);
}

// The records are a thousand files or so on a desktop system, read on
// every run: the readers' threads read them side by side.
bool Protection::InstalledMayLieUnder(const std::vector<std::string>& directories) {
  RecordSearch search;
  if (!PrepareRecordSearch(*files_, hostRoot_, directories, search)) return true;
  if (search.records.empty()) return false;
  // The records change only when packages do: the answer of the last run
  // stands while every record file is the one it read.
  const uint64_t stamp = cacheDir_.empty() ? 0 : StampOf(search);
  const uint64_t key = RecordSearchKey(search);
  if (!cacheDir_.empty() && KeptNoneFor(cacheDir_, key, stamp)) return false;
  std::atomic<bool> found{false};
  const auto look = [&](size_t record) {
    if (!found.load(std::memory_order_relaxed) &&
        RecordMayHold(*files_, hostRoot_, search, record)) {
      found.store(true, std::memory_order_relaxed);
    }
  };
  if (readAhead_) {
    readAhead_->Share(search.records.size(), look, kEveryHelper);
  } else {
    for (size_t i = 0; i < search.records.size() && !found; ++i) look(i);
  }
  if (found.load()) return true;
  KeepNoneFor(cacheDir_, key, stamp);
  return false;
}

bool Protection::InstalledHere(const ProtectionScope& scope, std::string_view name) const {
  return scope.inInstalled && installed_ && installed_->paths.Contains(scope.installed, name);
}

// ---- Scopes ----

Protection::RootState* Protection::StateOf(const Drive& drive) {
  std::unique_ptr<RootState>& known = roots_[static_cast<size_t>(drive.letter - 'A') % 26];
  if (known) return known.get();
  const std::string root = Canonical(drive.root);
  struct stat rootStat;
  // A root not there yet (a drive not ready) is looked at again next time.
  if (::stat(root.c_str(), &rootStat) != 0) return nullptr;
  auto state = std::make_unique<RootState>();
  state->root = root;
  // Upwards to the root's file system boundary.
  std::vector<DirAbove> above;
  for (std::string dir = root; dir != "/";) {
    dir = ParentOf(dir);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || st.st_dev != rootStat.st_dev) break;
    above.push_back({dir, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
  }
  state->above = git_.LookAbove(root, above);
  state->shut = HasVersionControlPart(root) || state->above.shut;
  known = std::move(state);
  return known.get();
}

// A root that holds a ".git" is the top of a work tree: its index is read
// from now on, while the records are looked at and the root is listed.
void Protection::StartOwnIndex(const OpenDir& root) {
  struct stat dotGit;
  struct stat self;
  if (::fstatat(root.fd, ".git", &dotGit, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstat(root.fd, &self) != 0) {
    return;
  }
  git_.StartAt(root.hostPath, static_cast<uint64_t>(self.st_dev),
               static_cast<uint64_t>(self.st_ino));
}

void Protection::AtRoot(const Drive& drive, OpenDir& root) {
  RootState* state = StateOf(drive);
  ProtectionScope& scope = root.protection;
  scope = ProtectionScope();
  scope.root = true;
  if (!state) return;
  if (!state->shut) StartOwnIndex(root);
  if (started_ && !state->installedKnown) {
    state->installedKnown = true;
    ReadInstalledOnce();
    std::string rel;
    if (installed_ && RelativeTo(hostRoot_, state->root, rel)) {
      state->inInstalled = true;
      state->installed = installed_->paths.ScopeOf(rel);
    }
  }
  scope.git = GitProtection::AtRoot(state->above);
  scope.inInstalled = state->inInstalled;
  scope.installed = state->installed;
}

void Protection::Below(const OpenDir& parent, std::string_view name, OpenDir& child) {
  const ProtectionScope& above = parent.protection;
  ProtectionScope& scope = child.protection;
  scope.git = GitProtection::Below(above.git, name);
  scope.inInstalled = above.inInstalled && installed_;
  if (scope.inInstalled) scope.installed = installed_->paths.Enter(above.installed, name);
}

int Protection::Look(DirRef& ref) {
  OpenDir& dir = *ref.dir;
  const RootState* state = StateOf(*ref.drive);
  if (state && state->shut) return kAccessDenied;
  const DirId id{dir.dev, dir.ino};
  if (!dir.protection.root &&
      std::binary_search(systemDirs_.begin(), systemDirs_.end(), id)) {
    return kAccessDenied;
  }
  const DirView& view = *ref.view;
  if (HoldsGitDir(view)) {
    InsertSorted(gitDirs_, id);
    return kAccessDenied;
  }
  git_.Look(dir.protection.git, view.FindHost(".git") != DirView::kNone, dir.hostPath,
            dir.dev, dir.ino);
  return kOk;
}

// ---- Entries ----

uint8_t Protection::Marks(OpenDir& dir, const ViewEntry& entry) {
  if (entry.kind == EntryKind::kDirectory) {
    const DirId id{entry.shown.dev, entry.shown.ino};
    return !gitDirs_.empty() && std::binary_search(gitDirs_.begin(), gitDirs_.end(), id)
               ? kHidden
               : 0;
  }
  ProtectionScope& scope = dir.protection;
  // An index changed while the program waited for a key counts for the
  // entries a listing hands out after it too.
  const bool kept = entry.hostName == ".git" || git_.Tracks(scope.git, entry.hostName) ||
                    InstalledHere(scope, entry.hostName);
  return kept ? kReadOnly : 0;
}

void Protection::WillMark(const OpenDir& dir, std::string_view name) const {
  const ProtectionScope& scope = dir.protection;
  GitProtection::WillAsk(scope.git, name);
  if (scope.inInstalled && installed_) installed_->paths.Prefetch(scope.installed, name);
}

bool Protection::KeepsFile(DirRef& ref, size_t index) {
  git_.LookAgain(ref.dir->protection.git);
  return (Marks(*ref.dir, ref.view->At(index)) & kReadOnly) != 0;
}

bool Protection::KeepsDir(DirRef& ref, size_t index) {
  ProtectionScope& scope = ref.dir->protection;
  git_.LookAgain(scope.git);
  const std::string_view name = ref.view->At(index).hostName;
  return git_.Tracks(scope.git, name) || InstalledHere(scope, name);
}

}  // namespace dos
