// What git tracks and what the system installed are the user's data, tried
// as the user's mistake: `velmor /N` in a home-like tree that holds real
// repositories (made by the installed git in the test: a worktree, a
// submodule, index version 4, a split index, a sparse checkout, a bare
// repository with no commit, an index that cannot be read), a drive mapped
// in a project's subdirectory, /A on tracked files, and a fixture tree that
// stands for the host's root (the test build of the program alone reads
// VELMOR_TEST_HOSTROOT) with its /usr, /etc, /var and dpkg records.
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "platform/linux/git_repo.h"

namespace e2e {
namespace {

// git, run in the tree's directory rel with a home of the tree's own.
void Git(TempTree& tree, const std::string& rel, std::vector<std::string> args) {
  args.insert(args.begin(), "git");
  tree.MakeDir("githome");
  std::string out;
  const int status = git_test::RunGit(tree.Path(rel), args, tree.Path("githome"), out);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "git " << args[1] << " in " << rel << ":\n" << tree.ReadFile("githome/stderr");
}

// A repository at rel whose first commit holds the files given.
void MakeRepo(TempTree& tree, const std::string& rel,
              const std::vector<std::pair<std::string, std::string>>& files) {
  tree.MakeDir(rel);
  Git(tree, rel, {"init", "-q"});
  for (const auto& [path, content] : files) tree.WriteFile(rel + "/" + path, content);
  Git(tree, rel, {"add", "-A"});
  Git(tree, rel, {"commit", "-q", "-m", "first"});
}

// What a project commits that a clean-up finds: an empty package file, the
// .gitkeep of an empty directory, a fixture named like a backup.
const std::vector<std::pair<std::string, std::string>> kProject = {
    {".gitignore", "build/\n*.o\n"},
    {"pkg/__init__.py", ""},
    {"pkg/sub/.gitkeep", ""},
    {"tests/data/old.bak", "a fixture the tests read"},
    {"src/main.c", "int main(void) { return 0; }\n"},
};
const char* const kTracked[] = {"pkg/__init__.py", "pkg/sub/.gitkeep",
                                "tests/data/old.bak", "src/main.c"};

// The user's own junk beside it: untracked and ignored, names with blanks.
void AddJunk(TempTree& tree, const std::string& rel) {
  tree.WriteFile(rel + "/scratch.bak", "mine");
  tree.WriteFile(rel + "/my notes.bak", "an old copy");
  tree.WriteFile(rel + "/build/out.tmp", "ignored");
  tree.WriteFile(rel + "/build/old.bak", "ignored too");
  tree.WriteFile(rel + "/src/main.c.swp", "an editor's swap file, left");
}
const char* const kJunk[] = {"scratch.bak", "my notes.bak", "build/out.tmp",
                             "build/old.bak", "src/main.c.swp"};

void ExpectTrackedKeptAndJunkGone(const TempTree& tree, const std::string& rel,
                                  const RunResult& r) {
  for (const char* path : kTracked) {
    EXPECT_TRUE(tree.Exists(rel + "/" + path)) << rel << "/" << path << "\n" << r.transcript;
  }
  EXPECT_EQ(tree.ReadFile(rel + "/tests/data/old.bak"), "a fixture the tests read");
  for (const char* path : kJunk) {
    EXPECT_FALSE(tree.Exists(rel + "/" + path)) << rel << "/" << path << "\n" << r.transcript;
  }
}

TEST(ProtectedData, NoQueryRunInAWorkTreeRemovesOnlyWhatGitDoesNotTrack) {
  TempTree tree;
  MakeRepo(tree, "c/proj", kProject);
  AddJunk(tree, "c/proj");
  tree.WriteFile("c/loose.bak", "outside any repository");
  const std::vector<std::string> gitDir = tree.List("c/proj/.git");
  const RunResult r = RunVelmor(OnDriveC(tree, {"/N"}));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  ExpectTrackedKeptAndJunkGone(tree, "c/proj", r);
  EXPECT_FALSE(tree.Exists("c/loose.bak"));
  EXPECT_EQ(tree.List("c/proj/.git"), gitDir);
}

// Each way a work tree can keep its index: a linked worktree, a submodule
// (its files in its own index, not the parent's), index version 4 (with an
// intent-to-add entry), a split index, a sparse checkout with a sparse index (a file the index lists
// below a directory left out of the checkout, put back by hand).
TEST(ProtectedData, EveryKindOfWorkTreeAndIndexKeepsItsFiles) {
  TempTree tree;
  MakeRepo(tree, "c/main", kProject);
  Git(tree, "c/main", {"worktree", "add", "-q", "../linked"});
  AddJunk(tree, "c/linked");

  MakeRepo(tree, "lib", kProject);
  MakeRepo(tree, "c/super", {{"README", "the superproject"}});
  Git(tree, "c/super", {"-c", "protocol.file.allow=always", "submodule", "add", "-q",
                        tree.Path("lib"), "lib"});
  Git(tree, "c/super", {"commit", "-q", "-m", "lib"});
  AddJunk(tree, "c/super/lib");

  MakeRepo(tree, "c/v4", kProject);
  tree.WriteFile("c/v4/intent.bak", "added with git add -N: no content in the index yet");
  Git(tree, "c/v4", {"add", "-N", "intent.bak"});
  Git(tree, "c/v4", {"update-index", "--index-version", "4"});
  AddJunk(tree, "c/v4");

  MakeRepo(tree, "c/split", kProject);
  Git(tree, "c/split", {"update-index", "--split-index"});
  tree.WriteFile("c/split/tests/data/new.bak", "added after the split");
  Git(tree, "c/split", {"add", "tests/data/new.bak"});
  AddJunk(tree, "c/split");

  MakeRepo(tree, "c/sparse", {{"a/keep.c", "in the cone"}, {"b/left.bak", "out of it"}});
  Git(tree, "c/sparse", {"sparse-checkout", "init", "--cone", "--sparse-index"});
  Git(tree, "c/sparse", {"sparse-checkout", "set", "a"});
  ASSERT_FALSE(tree.Exists("c/sparse/b/left.bak"));
  tree.WriteFile("c/sparse/b/left.bak", "put back by hand");
  tree.WriteFile("c/sparse/a/mine.bak", "untracked");

  const RunResult r = RunVelmor(OnDriveC(tree, {"/N"}));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  for (const char* rel : {"c/linked", "c/super/lib", "c/v4", "c/split"}) {
    SCOPED_TRACE(rel);
    ExpectTrackedKeptAndJunkGone(tree, rel, r);
  }
  EXPECT_TRUE(tree.Exists("c/v4/intent.bak")) << r.transcript;
  EXPECT_TRUE(tree.Exists("c/split/tests/data/new.bak")) << r.transcript;
  EXPECT_TRUE(tree.Exists("c/sparse/b/left.bak")) << r.transcript;
  EXPECT_FALSE(tree.Exists("c/sparse/a/mine.bak")) << r.transcript;
  EXPECT_TRUE(tree.Exists("c/super/lib/.git"));
}

// `git init --bare` under a name of the user's: with no commit, branches/,
// refs/heads and refs/tags are empty directories that a clean-up would take.
TEST(ProtectedData, ABareRepositoryWithNoCommitLosesNothing) {
  TempTree tree;
  tree.MakeDir("c/store");
  Git(tree, "c/store", {"init", "-q", "--bare"});
  tree.MakeDir("c/empty");
  const std::vector<std::string> before = tree.List("c/store");
  ASSERT_NE(std::find(before.begin(), before.end(), "refs/tags/"), before.end());
  const RunResult r = RunVelmor(OnDriveC(tree, {"/N"}));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(tree.List("c/store"), before) << r.transcript;
  EXPECT_FALSE(tree.Exists("c/empty"));
  // Mapped inside it, the drive lists nothing at all.
  RunOptions inside = OnDriveC(tree, {"/N"});
  inside.drives = Drive('C', tree, "c/store/refs");
  inside.cwd = tree.Path("c/store/refs");
  const RunResult in = RunVelmor(inside);
  EXPECT_EQ(tree.List("c/store"), before) << in.transcript;
}

// The default map in a project's subdirectory: the drive lies inside the
// work tree, found above the drive's root.
TEST(ProtectedData, ADriveMappedInAProjectsSubdirectoryIsInsideItsWorkTree) {
  TempTree tree;
  MakeRepo(tree, "c/proj", kProject);
  tree.WriteFile("c/proj/tests/scratch.bak", "mine");
  RunOptions o = OnDriveC(tree, {"/N"});
  o.drives = Drive('C', tree, "c/proj/tests");
  o.cwd = tree.Path("c/proj/tests");
  const RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_TRUE(tree.Exists("c/proj/tests/data/old.bak")) << r.transcript;
  EXPECT_FALSE(tree.Exists("c/proj/tests/scratch.bak")) << r.transcript;
}

// An index that cannot be read tells nothing of what is tracked: every
// file of its work tree stays, untracked ones too.
TEST(ProtectedData, ACorruptIndexKeepsTheWholeWorkTree) {
  TempTree tree;
  MakeRepo(tree, "c/proj", kProject);
  AddJunk(tree, "c/proj");
  std::string index = tree.ReadFile("c/proj/.git/index");
  index.resize(index.size() / 2);
  tree.WriteFile("c/proj/.git/index", index);
  const RunResult r = RunVelmor(OnDriveC(tree, {"/N"}));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  for (const char* path : kJunk) EXPECT_TRUE(tree.Exists(std::string("c/proj/") + path)) << path;
  for (const char* path : kTracked) EXPECT_TRUE(tree.Exists(std::string("c/proj/") + path)) << path;
}

// /A takes read-only files too: a tracked file keeps its mode and its data,
// whether git checked it out writable or read-only.
TEST(ProtectedData, AttributesOffChangeNothingOnATrackedFile) {
  TempTree tree;
  MakeRepo(tree, "c/proj", kProject);
  ASSERT_EQ(::chmod(tree.Path("c/proj/pkg/__init__.py").c_str(), 0444), 0);
  tree.WriteFile("c/proj/locked.bak", "");
  ASSERT_EQ(::chmod(tree.Path("c/proj/locked.bak").c_str(), 0444), 0);
  const RunResult r = RunVelmor(OnDriveC(tree, {"/N", "/A"}));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  struct stat st;
  ASSERT_EQ(::lstat(tree.Path("c/proj/pkg/__init__.py").c_str(), &st), 0) << r.transcript;
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(tree.ReadFile("c/proj/tests/data/old.bak"), "a fixture the tests read");
  EXPECT_TRUE(tree.Exists("c/proj/pkg/sub/.gitkeep"));
  // An untracked read-only file is the user's to remove with /A.
  EXPECT_FALSE(tree.Exists("c/proj/locked.bak")) << r.transcript;
}

// The user adds a file to git while the program waits at a question about
// the one before it (and keeps that one): from then on the added one is
// tracked, shown read-only and not removed, though every question that
// comes is answered Yes.
TEST(ProtectedData, AGitAddMadeAtAQuestionCounts) {
  TempTree tree;
  MakeRepo(tree, "c/proj", kProject);
  tree.WriteFile("c/proj/a.bak", "a backup of nothing");
  tree.WriteFile("c/proj/b.bak", "one the user decides to keep");
  const RunResult r = RunSteps(QuietOnDriveC(tree),
                               {{Alone("A"), [&] { Git(tree, "c/proj", {"add", "b.bak"}); },
                                 "n"}},
                               "yyy");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_TRUE(tree.Exists("c/proj/a.bak")) << r.transcript;
  EXPECT_TRUE(tree.Exists("c/proj/b.bak")) << r.transcript;
  // It is shown read-only, and so skipped without a question.
  bool shown = false;
  for (const std::string& line : Lines(r.transcript)) {
    if (line.find("=> B.BAK") == std::string::npos) continue;
    shown = true;
    EXPECT_NE(line.find("R/O"), std::string::npos) << line;
  }
  EXPECT_TRUE(shown) << r.transcript;
}

// A fixture that stands for the host's root, mapped whole as C=/ would be.
void MakeSystem(TempTree& tree) {
  tree.WriteFile("root/usr/share/doc/changes.bak", "installed");
  tree.WriteFile("root/usr/lib/python3/pkg/__init__.py", "");
  tree.WriteFile("root/etc/environment", "");
  tree.WriteFile("root/etc/fstab.bak", "a backup of the system's");
  tree.WriteFile("root/var/backups/passwd.bak", "root:x:0:0");
  tree.WriteFile("root/var/lib/dpkg/lock", "");
  tree.WriteFile("root/opt/app/cache.tmp", "an application's");
  tree.WriteFile("root/var/tmp/x.tmp", "scratch");
  tree.WriteFile("root/home/u/a.bak", "the user's");
  tree.WriteFile("root/home/u/tool.tmp", "installed into the home by a package");
  tree.MakeDir("root/home/u/shared");
  tree.MakeDir("root/home/u/empty");
  tree.WriteFile("root/var/lib/dpkg/info/tool.list",
                 "/.\n/home\n/home/u/tool.tmp\n/home/u/shared\n/usr\n/usr/share\n");
}

RunOptions OnSystemRoot(TempTree& tree, const std::string& program) {
  RunOptions o = OnDriveC(tree, {"/N"});
  o.program = program;
  o.drives = Drive('C', tree, "root");
  o.cwd = tree.Path("root");
  o.env["VELMOR_TEST_HOSTROOT"] = tree.Path("root");
  return o;
}

TEST(ProtectedData, TheInstalledSystemIsNotTheUsersJunk) {
  TempTree tree;
  MakeSystem(tree);
  const RunResult r = RunVelmor(OnSystemRoot(tree, VELMOR_TEST_ROOT_BIN));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  for (const char* kept :
       {"usr/share/doc/changes.bak", "usr/lib/python3/pkg/__init__.py", "etc/environment",
        "etc/fstab.bak", "var/backups/passwd.bak", "var/lib/dpkg/lock",
        "opt/app/cache.tmp", "home/u/tool.tmp", "home/u/shared"}) {
    EXPECT_TRUE(tree.Exists(std::string("root/") + kept)) << kept << "\n" << r.transcript;
  }
  for (const char* gone : {"var/tmp/x.tmp", "home/u/a.bak", "home/u/empty"}) {
    EXPECT_FALSE(tree.Exists(std::string("root/") + gone)) << gone << "\n" << r.transcript;
  }
}

// The setting is the test build's alone: the shipped programs hold no
// trace of it, and with it set they take the fixture for what it is, a
// user's directory.
TEST(ProtectedData, TheShippedProgramsReadNoTestRoot) {
  for (const char* program : {VELMOR_BIN, VELMOR_RU_BIN, VELMOR_TEST_ROOT_BIN}) {
    std::ifstream in(program, std::ios::binary);
    const std::string image{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(image.empty()) << program;
    const bool testBuild = std::string(program) == VELMOR_TEST_ROOT_BIN;
    EXPECT_EQ(image.find("VELMOR_TEST_HOSTROOT") != std::string::npos, testBuild) << program;
  }
  TempTree tree;
  MakeSystem(tree);
  const RunResult r = RunVelmor(OnSystemRoot(tree, VELMOR_BIN));
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_FALSE(tree.Exists("root/etc/fstab.bak")) << r.transcript;
  EXPECT_FALSE(tree.Exists("root/home/u/tool.tmp")) << r.transcript;
}

// With no map the start directory is drive C:, so a start inside the
// installed system or inside a repository's metadata is no choice of the
// user's: the run stops before its banner and nothing there is touched.
// A map that names such a directory is the user's choice.
TEST(ProtectedData, WithNoMapAStartInTheSystemOrInMetadataStops) {
  TempTree tree;
  MakeSystem(tree);
  tree.WriteFile("root/home/u/proj/.git/objects/old.tmp", "a repository's");
  for (const char* start : {"root/usr/share/doc", "root/var/backups", "root/home/u/proj/.git"}) {
    SCOPED_TRACE(start);
    RunOptions o;
    o.program = VELMOR_TEST_ROOT_BIN;
    o.noDriveMap = true;
    o.cwd = tree.Path(start);
    o.args = {"/N"};
    o.env["VELMOR_TEST_HOSTROOT"] = tree.Path("root");
    const RunResult r = RunVelmor(o);
    EXPECT_NE(r.exitCode, 0) << r.transcript;
    EXPECT_EQ(r.transcript, "");
    EXPECT_NE(r.errors.find("VELMOR_DRIVES: unset, and the current directory"), std::string::npos)
        << r.errors;
  }
  EXPECT_TRUE(tree.Exists("root/usr/share/doc/changes.bak"));
  EXPECT_TRUE(tree.Exists("root/var/backups/passwd.bak"));
  EXPECT_TRUE(tree.Exists("root/home/u/proj/.git/objects/old.tmp"));
  RunOptions o = OnSystemRoot(tree, VELMOR_TEST_ROOT_BIN);
  o.drives = Drive('C', tree, "root/var/backups");
  o.cwd = tree.Path("root/var/backups");
  const RunResult r = RunVelmor(o);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_FALSE(tree.Exists("root/var/backups/passwd.bak")) << r.transcript;
}

}  // namespace
}  // namespace e2e
