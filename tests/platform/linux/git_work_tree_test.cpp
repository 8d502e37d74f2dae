// Tests of the index reader against real repositories that the installed
// git makes: each work tree's set must hold exactly what `git ls-files`
// lists, in every index version, with conflicts, intent-to-add and
// skip-worktree entries, a split index, a sparse index, SHA-256 names, in
// a linked worktree and in a submodule; an index that cannot be read (or
// none) must make every file count as tracked; and a git directory must be
// told by its entries.
#include "platform/git_work_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/git_index.h"
#include "platform/linux/git_repo.h"

namespace {

namespace fs = std::filesystem;
using dos::PathScope;
using dos::TrackedPaths;
using git_test::GitRepos;

// Locates the git directory afresh and reads the index from disk on each call, so a result
// reflects what git had written by then and must be loaded again after a git command. A failure to
// locate goes straight into LoadTrackedPaths and shows up in the returned state and problem.
TrackedPaths Load(const GitRepos& repos, const std::string& rel) {
  dos::StdFileSource files;
  return dos::LoadTrackedPaths(files, dos::LocateGitDir(files, repos.Path(rel)), false);
}

// Every file of the work tree is looked up as the walk would, through the
// scope of its directory: held exactly when git lists it. A directory with
// a ".git" of its own is another work tree and is not entered.
void ExpectWalkAgrees(const TrackedPaths& tracked, const fs::path& dir,
                      const std::string& prefix, PathScope scope,
                      const std::set<std::string>& listed, int& files) {
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const std::string rel = prefix + name;
    if (name == ".git") continue;
    // A symbolic link to a directory is compared as a file: git lists the link itself as one entry
    // and nothing below it.
    if (entry.is_directory() && !entry.is_symlink()) {
      if (fs::exists(entry.path() / ".git")) continue;
      const PathScope inner = tracked.paths.Enter(scope, name);
      if (inner.covered) continue;  // a sparse directory: all of it counts
      ExpectWalkAgrees(tracked, entry.path(), rel + "/", inner, listed, files);
    } else {
      EXPECT_EQ(tracked.paths.Contains(scope, name), listed.count(rel) == 1) << rel;
      // Counts only files that were really compared, so that the caller can tell a walk that
      // agreed from one that met nothing.
      ++files;
    }
  }
}

// Compares in both directions. Looking up every listed path finds those the set lacks, including
// paths that are not on disk, which the walk can't meet. The walk finds paths the set holds
// although git does not list them. The ASSERT lines leave only this function, so a caller goes on
// after a failure.
void ExpectSameAsGit(const GitRepos& repos, const std::string& rel) {
  const TrackedPaths tracked = Load(repos, rel);
  ASSERT_EQ(tracked.state, TrackedPaths::kListed) << tracked.problem;
  const std::vector<std::string> listed = repos.LsFiles(rel);
  ASSERT_FALSE(listed.empty());
  for (const std::string& path : listed) EXPECT_TRUE(tracked.paths.Contains(path)) << path;
  // The list becomes a std::set for the walk, which drops repeats: git prints a path in conflict
  // once for each stage, and the walk tests for a count of exactly 1.
  int files = 0;
  ExpectWalkAgrees(tracked, repos.Path(rel), "", tracked.paths.Root(),
                   {listed.begin(), listed.end()}, files);
  EXPECT_GT(files, 0);
}

uint32_t IndexVersion(const GitRepos& repos, const std::string& gitDir) {
  // The index starts with a four-byte signature and then the version as a big-endian 32-bit
  // number, so byte 7 is its lowest byte and is enough for versions 2 to 4. A file too short to
  // hold it gives 0, which matches no version asked for.
  const std::string bytes = repos.Tree().Read(gitDir + "/index");
  return bytes.size() < 8 ? 0 : static_cast<unsigned char>(bytes[7]);
}

// Has git write the index of the work tree rel (its git directory .git) in
// another version, and compares again.
void ExpectSameAsGitInVersion(const GitRepos& repos, const std::string& rel, char version) {
  SCOPED_TRACE(version);
  repos.Git(rel, {"update-index", "--index-version", std::string(1, version)});
  // Git picks between versions 2 and 3 by whether an entry has extended flags, whichever of the
  // two was asked for, so the file itself is checked. The character becomes a number by its
  // distance from '0': '4' gives 4. The path needs .git to be a directory, so this helper does not
  // fit a linked worktree or a submodule.
  ASSERT_EQ(IndexVersion(repos, rel + "/.git"), static_cast<uint32_t>(version - '0'));
  ExpectSameAsGit(repos, rel);
}

// Some committed names look like leftovers (old.bak, main.c~) and must still count as tracked. The
// last literal with UTF-8 bytes is split before "de.txt" because d and e are hex digits and would
// otherwise be read as part of the \xB6 escape.
const std::vector<std::pair<std::string, std::string>> kUserFiles = {
    {"README.md", "hello\n"},
    {".gitignore", "*.o\nbuild/\n"},
    {"pkg/__init__.py", ""},
    {"pkg/sub/.gitkeep", ""},
    {"tests/fixtures/old.bak", "a fixture"},
    {"docs/my notes.txt", "notes"},
    {"docs/\xC3\x9Cn\xC3\xAF c\xC3\xB6" "de.txt", "unicode"},
    {"src/main.c", "int main(void) { return 0; }\n"},
    {"src/main.c~", "an editor's backup, committed"},
};

// Files that git does not list: untracked and ignored ones.
void AddUntracked(const GitRepos& repos, const std::string& rel) {
  // Call this after the last "add -A", which would otherwise track the files that .gitignore does
  // not match. main.o falls under *.o and out.tmp under build/; the other three are merely
  // untracked, and new.py lies beside a tracked file.
  repos.Write(rel + "/scratch.bak", "mine");
  repos.Write(rel + "/src/main.o", "ignored");
  repos.Write(rel + "/build/out.tmp", "ignored");
  repos.Write(rel + "/pkg/sub/new.py", "");
  repos.Write(rel + "/my notes.bak", "");
}

TEST(TrackedPaths, ListWhatGitListsInEveryIndexVersion) {
  GitRepos repos;
  repos.MakeRepo("r", kUserFiles);
  ASSERT_EQ(::symlink("README.md", repos.Path("r/link-to-readme").c_str()), 0);
  ::chmod(repos.Path("r/src/main.c").c_str(), 0755);
  repos.Git("r", {"add", "-A"});
  repos.Git("r", {"commit", "-q", "-m", "link"});
  // A conflict: README.md in three stages.
  repos.Git("r", {"checkout", "-q", "-b", "other"});
  repos.Write("r/README.md", "theirs\n");
  repos.Git("r", {"commit", "-q", "-am", "theirs"});
  // "-" goes back to the branch checked out before, so the test need not know what the installed
  // git calls its first branch.
  repos.Git("r", {"checkout", "-q", "-"});
  repos.Write("r/README.md", "ours\n");
  repos.Git("r", {"commit", "-q", "-am", "ours"});
  EXPECT_NE(repos.TryGit("r", {"merge", "-q", "other"}), 0);
  // A path longer than the name field's 4095, for the index alone.
  std::string longPath;
  while (longPath.size() < 4200) longPath += std::string(100, 'L') + "/";
  // The output ends with a line feed; taking the first 40 characters below leaves just the
  // hexadecimal SHA-1 name.
  const std::string blob = repos.Git("r", {"hash-object", "-w", "README.md"});
  // --cacheinfo puts the entry in the index without a file on disk. The loop adds 101 bytes a
  // round and stops at 4242, so with "x.bak" the name has 4247 bytes. The walk never sees this
  // path, hence the lookup of its own below.
  repos.Git("r", {"update-index", "--add", "--cacheinfo",
                  "100644," + blob.substr(0, 40) + "," + longPath + "x.bak"});
  AddUntracked(repos, "r");
  // (Version 3 is written only for entries with extended flags: below.)
  for (const char version : {'2', '4'}) {
    ExpectSameAsGitInVersion(repos, "r", version);
    EXPECT_TRUE(Load(repos, "r").paths.Contains(longPath + "x.bak"));
  }
}

TEST(TrackedPaths, ListIntentToAddAndSkipWorktreeEntries) {
  GitRepos repos;
  repos.MakeRepo("r", kUserFiles);
  repos.Write("r/pkg/planned.py", "");
  repos.Git("r", {"add", "-N", "pkg/planned.py"});
  repos.Git("r", {"update-index", "--skip-worktree", "src/main.c", "pkg/__init__.py"});
  ASSERT_EQ(::unlink(repos.Path("r/pkg/__init__.py").c_str()), 0);
  AddUntracked(repos, "r");
  // Both kinds of entry carry extended flags, so git writes version 3 here even when asked for 2,
  // and the version check would fail for '2'.
  for (const char version : {'3', '4'}) {
    ExpectSameAsGitInVersion(repos, "r", version);
    const TrackedPaths tracked = Load(repos, "r");
    // pkg/__init__.py was deleted from disk but its skip-worktree entry remains, so only a lookup
    // by path can show that it is still held.
    for (const char* path : {"pkg/planned.py", "src/main.c", "pkg/__init__.py"}) {
      EXPECT_TRUE(tracked.paths.Contains(path)) << path;
    }
  }
}

// The paths of one index file alone (no shared index), as a list.
std::set<std::string> PathsOfOneFile(const std::string& bytes) {
  // Takes the entries as the parser reports them, before any combining with a shared index, which
  // lets a test see what each of the two files says by itself. The hash size passed below is that
  // of SHA-1, so this does not suit a SHA-256 repository.
  struct Collect : dos::GitIndexVisitor {
    std::set<std::string> paths;
    void OnEntry(const dos::GitIndexEntry& entry) override { paths.emplace(entry.path); }
  } collect;
  dos::GitIndexFile file;
  std::string problem;
  EXPECT_TRUE(dos::ParseGitIndex(bytes, dos::kSha1Size, file, collect, problem)) << problem;
  return collect.paths;
}

std::string SharedIndexOf(const GitRepos& repos, const std::string& gitDir) {
  std::string found;
  for (const auto& entry : fs::directory_iterator(repos.Path(gitDir))) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 can match only at the start, which makes it a prefix test. The result
    // is relative to the tree, and empty when the directory has no shared index.
    if (name.rfind("sharedindex.", 0) == 0) found = gitDir + "/" + name;
  }
  return found;
}

// Deletes, replaces and adds entries on top of a shared index.
void ChangeSplitIndex(const GitRepos& repos, const std::string& rel, const std::string& tag) {
  // Needs the files of ManyFiles, where 1 gives d1/f1 and 6 gives d2/f6. By default git writes a
  // new shared index once more than 20 percent of the entries are not in the old one; with 40
  // files these few changes stay below that, so the old shared index keeps d1/f1.
  repos.Git(rel, {"rm", "-q", "d1/f1"});
  repos.Write(rel + "/d2/f6", "changed " + tag);
  repos.Write(rel + "/d3/new-" + tag, "");
  repos.Write(rel + "/new-" + tag, "");
  repos.Git(rel, {"add", "-A"});
}

std::vector<std::pair<std::string, std::string>> ManyFiles() {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 40; ++i) {
    files.push_back({"d" + std::to_string(i % 4) + "/f" + std::to_string(i), std::to_string(i)});
  }
  return files;
}

TEST(TrackedPaths, CombineASplitIndexWithItsSharedIndex) {
  GitRepos repos;
  repos.MakeRepo("r", ManyFiles());
  repos.Git("r", {"update-index", "--split-index"});
  ChangeSplitIndex(repos, "r", "a");
  const std::string shared = SharedIndexOf(repos, "r/.git");
  ASSERT_FALSE(shared.empty());
  // The deletion is the split index's own: the shared index still lists it.
  EXPECT_EQ(PathsOfOneFile(repos.Tree().Read(shared)).count("d1/f1"), 1u);
  // Since only the shared index names d1/f1, a reader that merely joined the two lists would still
  // hold it; the deletion recorded in the split index has to be applied.
  EXPECT_EQ(PathsOfOneFile(repos.Tree().Read("r/.git/index")).count("d1/f1"), 0u);
  ExpectSameAsGit(repos, "r");
  EXPECT_FALSE(Load(repos, "r").paths.Contains("d1/f1"));
  ExpectSameAsGitInVersion(repos, "r", '4');
}

TEST(TrackedPaths, FindTheIndexOfALinkedWorktreeAndItsSharedIndex) {
  GitRepos repos;
  repos.MakeRepo("main", ManyFiles());
  // Git runs inside main, so "../wt" puts the worktree beside it in the tree. Its .git is a file
  // that points to main/.git/worktrees/wt, which has an index of its own.
  repos.Git("main", {"worktree", "add", "-q", "-b", "side", "../wt"});
  dos::StdFileSource files;
  const dos::GitLocation where = dos::LocateGitDir(files, repos.Path("wt"));
  ASSERT_EQ(where.kind, dos::GitLocation::kFound) << where.problem;
  EXPECT_EQ(fs::canonical(where.gitDir), fs::canonical(repos.Path("main/.git/worktrees/wt")));
  repos.Git("wt", {"rm", "-q", "d0/f0"});
  repos.Write("wt/only-in-wt.txt", "");
  repos.Git("wt", {"add", "only-in-wt.txt"});
  ExpectSameAsGit(repos, "wt");
  ExpectSameAsGit(repos, "main");
  // The same path gets opposite answers because d0/f0 was removed from the worktree's index only;
  // reading main's index for both would fail here.
  EXPECT_FALSE(Load(repos, "wt").paths.Contains("d0/f0"));
  EXPECT_TRUE(Load(repos, "main").paths.Contains("d0/f0"));
  // A worktree's split index keeps its shared index in the worktree's own
  // git directory.
  repos.Git("wt", {"update-index", "--split-index"});
  ChangeSplitIndex(repos, "wt", "wt");
  ASSERT_FALSE(SharedIndexOf(repos, "main/.git/worktrees/wt").empty());
  EXPECT_TRUE(SharedIndexOf(repos, "main/.git").empty());
  ExpectSameAsGit(repos, "wt");
}

TEST(TrackedPaths, FindTheIndexOfASubmodule) {
  GitRepos repos;
  repos.MakeRepo("lib", {{"lib.c", ""}, {"include/lib.h", ""}});
  repos.MakeRepo("main", {{"app.c", ""}});
  // Git by default refuses to clone a submodule from a local path, and -c lifts that for this one
  // command.
  repos.Git("main", {"-c", "protocol.file.allow=always", "submodule", "add", "-q",
                     repos.Path("lib"), "vendor/lib"});
  repos.Git("main", {"commit", "-q", "-m", "submodule"});
  repos.Write("main/vendor/lib/untracked.tmp", "");
  dos::StdFileSource files;
  const dos::GitLocation where = dos::LocateGitDir(files, repos.Path("main/vendor/lib"));
  ASSERT_EQ(where.kind, dos::GitLocation::kFound) << where.problem;
  EXPECT_EQ(fs::canonical(where.gitDir), fs::canonical(repos.Path("main/.git/modules/vendor/lib")));
  ExpectSameAsGit(repos, "main/vendor/lib");
  // The walk of main skips vendor/lib because it has a .git of its own; the gitlink is checked
  // through git's list instead.
  ExpectSameAsGit(repos, "main");
  const TrackedPaths outer = Load(repos, "main");
  EXPECT_TRUE(outer.paths.Contains("vendor/lib"));  // the gitlink
  EXPECT_FALSE(outer.paths.Contains("vendor/lib/lib.c"));
  // A clone that leaves its submodule out has an empty directory there,
  // which the index lists all the same: removing it would change what git
  // sees (" D vendor/lib").
  repos.Git("", {"clone", "-q", repos.Path("main"), "clone"});
  ASSERT_TRUE(fs::is_empty(repos.Path("clone/vendor/lib")));
  const TrackedPaths clone = Load(repos, "clone");
  // Looks the directory up in two steps, scope and then name, as a walk that meets the empty
  // directory would.
  EXPECT_TRUE(clone.paths.Contains(clone.paths.ScopeOf("vendor"), "lib"));
}

TEST(TrackedPaths, HoldEverythingBelowASparseDirectoryEntry) {
  GitRepos repos;
  repos.MakeRepo("r", {{"a/1", ""}, {"a/2", ""}, {"b/c/3", ""}, {"b/4", ""},
                       {"d/5.bak", ""}, {"top", ""}});
  // Only a and the files at the top stay listed one by one; the index can then hold a whole
  // directory outside a as a single entry ending in a slash.
  repos.Git("r", {"sparse-checkout", "set", "--sparse-index", "a"});
  std::vector<std::string> sparseDirs;
  // --sparse makes git print those directory entries as they stand. Without it, as in
  // ExpectSameAsGit, git expands them to the files below.
  for (const std::string& path : repos.LsFiles("r", {"--sparse"})) {
    if (!path.empty() && path.back() == '/') sparseDirs.push_back(path);
  }
  ASSERT_FALSE(sparseDirs.empty()) << "git made no sparse index";
  ExpectSameAsGit(repos, "r");
  const TrackedPaths tracked = Load(repos, "r");
  for (const std::string& dir : sparseDirs) {
    // The slash is dropped before the lookup, so "b/" is asked for as "b".
    EXPECT_TRUE(tracked.paths.ScopeOf(dir.substr(0, dir.size() - 1)).covered) << dir;
  }
  EXPECT_TRUE(tracked.paths.Contains("b/c/3"));
  // The entry names only the directory, so the set can't tell a new file in d from a tracked one
  // and holds both. In a, listed file by file, a new name is not held.
  EXPECT_TRUE(tracked.paths.Contains("d/new.bak"));  // the safe side
  EXPECT_FALSE(tracked.paths.Contains("a/new"));
}

TEST(TrackedPaths, ListWhatGitListsInARepositoryOfSha256Names) {
  GitRepos repos;
  repos.MakeRepo("r", kUserFiles, {"--object-format=sha256"});
  AddUntracked(repos, "r");
  // Object names take 32 bytes here instead of 20, which moves the flags and path of every entry;
  // reading with the SHA-1 layout would go wrong from the first entry on.
  ExpectSameAsGit(repos, "r");
  ExpectSameAsGitInVersion(repos, "r", '4');
}

// What a case does to a committed repository "r" before it is read.
struct Spoil {
  const char* what;
  // A plain function pointer, so the lambdas in the table can't capture and must reach everything
  // through repos.
  void (*spoil)(const GitRepos& repos);
};

void Truncate(const GitRepos& repos, long size) {
  const std::string path = repos.Path("r/.git/index");
  // A negative size counts from the end: -1 drops the last byte, and -60 - 21 drops 81.
  const long whole = static_cast<long>(fs::file_size(path));
  ASSERT_EQ(::truncate(path.c_str(), size >= 0 ? size : whole + size), 0);
}

TEST(TrackedPaths, CountEveryFileWhenTheIndexCannotBeRead) {
  // The sizes follow the SHA-1 layout. The header has 12 bytes, so 11 cuts it and 12 leaves a
  // count of nine entries with none behind it. An entry has 62 bytes before its path, so 70 ends
  // 58 bytes into the first one.
  const Spoil cases[] = {
      {"no index yet", [](const GitRepos& r) { ::unlink(r.Path("r/.git/index").c_str()); }},
      {"empty index", [](const GitRepos& r) { Truncate(r, 0); }},
      {"header cut", [](const GitRepos& r) { Truncate(r, 11); }},
      {"header alone", [](const GitRepos& r) { Truncate(r, 12); }},
      {"first entry cut", [](const GitRepos& r) { Truncate(r, 70); }},
      {"checksum cut", [](const GitRepos& r) { Truncate(r, -1); }},
      {"last entry and all after cut", [](const GitRepos& r) { Truncate(r, -60 - 21); }},
      {"garbage", [](const GitRepos& r) { r.Tree().WriteFile("r/.git/index", "DIRC garbage"); }},
      {"index is a directory",
       [](const GitRepos& r) {
         ::unlink(r.Path("r/.git/index").c_str());
         r.Tree().MakeDir("r/.git/index");
       }},
      {"index is a FIFO",
       [](const GitRepos& r) {
         ::unlink(r.Path("r/.git/index").c_str());
         ::mkfifo(r.Path("r/.git/index").c_str(), 0600);
       }},
      {"shared index gone",
       [](const GitRepos& r) {
         // The index itself stays whole here; only the shared index it refers to is removed.
         r.Git("r", {"update-index", "--split-index"});
         fs::remove(r.Path(SharedIndexOf(r, "r/.git")));
       }},
      {".git file naming nothing",
       [](const GitRepos& r) {
         fs::rename(r.Path("r/.git"), r.Path("moved"));
         // A relative gitdir is taken from the directory that holds the .git file, so this points
         // to "nowhere" at the top of the tree, which does not exist.
         r.Tree().WriteFile("r/.git", "gitdir: ../nowhere\n");
       }},
      {".git file of another kind",
       [](const GitRepos& r) {
         fs::rename(r.Path("r/.git"), r.Path("moved"));
         r.Tree().WriteFile("r/.git", "ref: refs/heads/master\n");
       }},
      {".git link leading nowhere",
       [](const GitRepos& r) {
         fs::rename(r.Path("r/.git"), r.Path("moved"));
         // A check that follows links finds nothing at this path, yet the entry is there. It must
         // count as a repository that can't be read, not as a directory without one.
         fs::create_symlink("../nowhere", r.Path("r/.git"));
       }},
      {".git is a FIFO",
       [](const GitRepos& r) {
         // Opening a FIFO for reading normally blocks until there is a writer, so a reader that
         // did not look at the kind first would hang the test instead of failing it.
         fs::rename(r.Path("r/.git"), r.Path("moved"));
         ::mkfifo(r.Path("r/.git").c_str(), 0600);
       }},
  };
  // Each case gets a new tree, as the damage done by one would spoil the next.
  for (const Spoil& c : cases) {
    SCOPED_TRACE(c.what);
    GitRepos repos;
    repos.MakeRepo("r", kUserFiles);
    c.spoil(repos);
    const TrackedPaths tracked = Load(repos, "r");
    EXPECT_EQ(tracked.state, TrackedPaths::kEveryFile);
    EXPECT_FALSE(tracked.problem.empty());
    EXPECT_TRUE(tracked.paths.Root().covered);
    // No commit holds scratch.bak, so a positive answer can come only from the covered root. The
    // next lookup checks that a scope below the root is covered too.
    EXPECT_TRUE(tracked.paths.Contains("scratch.bak"));
    EXPECT_TRUE(tracked.paths.Contains(tracked.paths.ScopeOf("pkg"), "__init__.py"));
  }
}

TEST(LocateGitDir, FollowsAGitFileToASeparateGitDirectory) {
  GitRepos repos;
  repos.Tree().MakeDir("r");
  repos.Git("r", {"init", "-q", "--separate-git-dir", repos.Path("elsewhere.git")});
  repos.Write("r/a.txt", "");
  repos.Git("r", {"add", "a.txt"});
  dos::StdFileSource files;
  const dos::GitLocation where = dos::LocateGitDir(files, repos.Path("r"));
  ASSERT_EQ(where.kind, dos::GitLocation::kFound);
  EXPECT_EQ(fs::canonical(where.gitDir), fs::canonical(repos.Path("elsewhere.git")));
  ExpectSameAsGit(repos, "r");
  // The root of the tree has no .git itself, and a repository below it must not be taken for its
  // own.
  EXPECT_EQ(dos::LocateGitDir(files, repos.Path("")).kind, dos::GitLocation::kNone);
}

bool LooksLikeGitDir(const GitRepos& repos, const std::string& rel) {
  dos::StdFileSource files;
  dos::GitDirSigns signs;
  // Directory entries come in no fixed order, so the answer may not depend on it, and it is asked
  // for only after every entry has been noted.
  for (const auto& entry : fs::directory_iterator(repos.Path(rel))) {
    signs.Note(entry.path().filename().string(), files.KindOf(entry.path(), false));
  }
  return signs.IsGitDir();
}

TEST(GitDirSigns, TellAGitDirectoryByItsEntries) {
  GitRepos repos;
  repos.Tree().MakeDir("bare.git");
  repos.Git("bare.git", {"init", "-q", "--bare"});  // no commit yet
  repos.MakeRepo("r", {{"a", ""}});
  // Each directory made below departs in one point from a git directory: plain has no HEAD,
  // dirhead has a directory by that name, and linked reaches its objects through a symbolic link,
  // which still counts.
  repos.Tree().MakeDir("r/plain/objects");
  repos.Tree().MakeDir("r/plain/refs");
  repos.Tree().MakeDir("r/dirhead/HEAD");
  repos.Tree().MakeDir("r/dirhead/objects");
  repos.Tree().MakeDir("r/dirhead/refs");
  repos.Tree().MakeDir("r/linked/real-objects");
  repos.Write("r/linked/HEAD", "ref: refs/heads/master\n");
  repos.Tree().MakeDir("r/linked/refs");
  ASSERT_EQ(::symlink("real-objects", repos.Path("r/linked/objects").c_str()), 0);
  EXPECT_TRUE(LooksLikeGitDir(repos, "bare.git"));
  EXPECT_TRUE(LooksLikeGitDir(repos, "r/.git"));
  EXPECT_TRUE(LooksLikeGitDir(repos, "r/linked"));
  EXPECT_FALSE(LooksLikeGitDir(repos, "r"));
  EXPECT_FALSE(LooksLikeGitDir(repos, "r/plain"));    // no HEAD
  EXPECT_FALSE(LooksLikeGitDir(repos, "r/dirhead"));  // HEAD is no file
}

}  // namespace
