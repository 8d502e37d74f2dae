// Tests of what the Linux Dos keeps whatever a clean-up asks: the files of
// real git work trees (made by the installed git) that their index lists,
// git directories by another name, and the installed system of a fixture
// tree given as the host's root (its system directories and what its dpkg
// records name).
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/git_repo.h"
#include "platform/linux/linux_dos.h"
#include "platform/linux/system_dirs.h"

namespace {

using dos::DirEntry;
using git_test::GitRepos;

class ProtectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    savedCwd_ = cwd;
  }
  void TearDown() override {
    layer.reset();
    EXPECT_EQ(::chdir(savedCwd_.c_str()), 0);
  }

  // Drive C: is the tree's directory rel; hostRoot ("" for "/") stands for
  // the host's root.
  void Start(const std::string& rel, const std::string& hostRoot = "") {
    layer.reset();
    ASSERT_EQ(::chdir(repos.Path(rel).c_str()), 0);
    dos::LinuxDos::Options o;
    std::string error;
    ASSERT_TRUE(dos::ParseDriveMap("C=" + repos.Path(rel), o.drives, error)) << error;
    if (!hostRoot.empty()) o.hostRoot = repos.Path(hostRoot);
    o.home = repos.Path("home");  // beside every drive of these tests
    o.keyReads = &keys;
    ASSERT_TRUE(dos::LinuxDos::Create(o, layer, error)) << error;
  }

  // Each entry a search finds, by name, with its attributes; the code it
  // ended with in end.
  std::map<std::string, uint8_t> Listing(const std::string& pattern, int& end) {
    std::map<std::string, uint8_t> found;
    std::unique_ptr<dos::DirSearch> search;
    DirEntry entry;
    end = layer->FindFirst(pattern, dos::kAllEntries, search, entry);
    for (; end == dos::kOk; end = search->Next(entry)) found[entry.name] = entry.attr;
    return found;
  }
  int FindFirstCode(const std::string& pattern) {
    int end = 0;
    Listing(pattern, end);
    return end;
  }
  uint8_t Attr(const std::string& path) {
    uint8_t attr = 0xFF;
    EXPECT_EQ(layer->GetAttributes(path, attr), dos::kOk) << path;
    return attr;
  }
  int HeldDeletion(const std::string& path) {
    std::vector<std::unique_ptr<dos::HeldDeletion>> held;
    held.push_back(layer->HoldDeletion(path));
    std::vector<int> codes;
    layer->DeleteHeld(held, codes);
    return codes.at(0);
  }

  GitRepos repos;
  dos::KeyEpoch keys;
  std::unique_ptr<dos::LinuxDos> layer;

 private:
  std::string savedCwd_;
};

const std::vector<std::pair<std::string, std::string>> kProject = {
    {".gitignore", "*.o\n"},
    {"pkg/__init__.py", ""},
    {"pkg/sub/.gitkeep", ""},
    {"tests/data/old.bak", "a fixture"},
    {"src/main.c", "int main(void) { return 0; }\n"},
};

void AddUntracked(const GitRepos& repos, const std::string& rel) {
  repos.Write(rel + "/scratch.bak", "mine");
  repos.Write(rel + "/src/main.o", "ignored");
  repos.Write(rel + "/pkg/new.py", "");
  repos.Tree().MakeDir(rel + "/pkg/empty");
}

// The user's mistake the index guards against: /N in a work tree found the
// tracked empty __init__.py, the .gitkeep and a fixture named *.bak.
TEST_F(ProtectionTest, TrackedFilesAreReadOnlyAndStayWhateverIsAsked) {
  repos.MakeRepo("c/proj", kProject);
  AddUntracked(repos, "c/proj");
  Start("c");

  int end = 0;
  const auto pkg = Listing("C:\\PROJ\\PKG\\*.*", end);
  EXPECT_EQ(end, dos::kNoMoreFiles);
  EXPECT_EQ(pkg.at("__INIT__.PY"), dos::kArchive | dos::kReadOnly);
  EXPECT_EQ(pkg.at("NEW.PY"), dos::kArchive);
  for (const auto& [name, attr] : Listing("C:\\PROJ\\PKG\\SUB\\*.*", end)) {
    if (name[0] != '.') {
      EXPECT_EQ(attr & dos::kReadOnly, dos::kReadOnly) << name;
    }
  }
  EXPECT_EQ(Attr("C:\\PROJ\\TESTS\\DATA\\OLD.BAK"), dos::kArchive | dos::kReadOnly);

  // Clearing the mark changes nothing on the disk and answers 0; every
  // way of deleting answers 5 and leaves the file whole.
  const char* const fixture = "C:\\PROJ\\TESTS\\DATA\\OLD.BAK";
  EXPECT_EQ(layer->SetAttributes(fixture, dos::kArchive), dos::kOk);
  EXPECT_EQ(repos.Tree().Mode("c/proj/tests/data/old.bak") & 0777, 0644u);
  EXPECT_EQ(Attr(fixture), dos::kArchive | dos::kReadOnly);
  EXPECT_EQ(layer->DeleteFileWiped(fixture), dos::kAccessDenied);
  EXPECT_EQ(HeldDeletion("C:\\PROJ\\PKG\\__INIT__.PY"), dos::kAccessDenied);
  EXPECT_EQ(repos.Tree().Read("c/proj/tests/data/old.bak"), "a fixture");
  EXPECT_TRUE(repos.Tree().Exists("c/proj/pkg/__init__.py"));

  // Untracked and ignored files, and directories git does not list, go.
  EXPECT_EQ(layer->DeleteFileWiped("C:\\PROJ\\SCRATCH.BAK"), dos::kOk);
  EXPECT_EQ(HeldDeletion("C:\\PROJ\\SRC\\MAIN.O"), dos::kOk);
  EXPECT_EQ(layer->RemoveDirectory("C:\\PROJ\\PKG\\EMPTY"), dos::kOk);
  // The work tree's link to its git directory is kept as well.
  EXPECT_EQ(repos.Tree().Exists("c/proj/.git"), true);
}

// A "git add" made while the program waited at a question counts: at the
// next listing after the key read, and at a change without one. The walk
// holds the search of the directory open all the while, as at a question.
TEST_F(ProtectionTest, AnIndexChangedDuringTheRunCounts) {
  repos.MakeRepo("c/proj", kProject);
  AddUntracked(repos, "c/proj");
  Start("c");
  std::unique_ptr<dos::DirSearch> open;
  DirEntry entry;
  ASSERT_EQ(layer->FindFirst("C:\\PROJ\\SCRATCH.BAK", dos::kAllEntries, open, entry),
            dos::kOk);
  EXPECT_EQ(entry.attr, dos::kArchive);

  repos.Git("c/proj", {"add", "scratch.bak"});
  EXPECT_EQ(layer->DeleteFileWiped("C:\\PROJ\\SCRATCH.BAK"), dos::kAccessDenied);
  repos.Git("c/proj", {"rm", "-q", "--cached", "pkg/__init__.py"});
  keys.Bump();
  int end = 0;
  const auto listed = Listing("C:\\PROJ\\*.*", end);
  EXPECT_EQ(listed.at("SCRATCH.BAK"), dos::kArchive | dos::kReadOnly);
  EXPECT_EQ(Listing("C:\\PROJ\\PKG\\*.*", end).at("__INIT__.PY"), dos::kArchive);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\PROJ\\PKG\\__INIT__.PY"), dos::kOk);
  EXPECT_TRUE(repos.Tree().Exists("c/proj/scratch.bak"));
}

// A nested repository and a linked worktree are work trees of their own,
// each tracked by its own index; an index that cannot be read, and a git
// directory with none yet, keep every file of their work tree.
TEST_F(ProtectionTest, EachWorkTreeHasItsOwnIndexAndAnUnreadableOneKeepsAll) {
  repos.MakeRepo("c/proj", kProject);
  repos.MakeRepo("c/proj/vendor/lib", {{"lib.bak", "the library's"}});
  repos.Write("c/proj/vendor/lib/mine.bak", "untracked in lib");
  repos.Git("c/proj", {"worktree", "add", "-q", "../wt"});
  repos.Write("c/wt/scratch.bak", "untracked in the worktree");
  repos.MakeRepo("c/broken", {{"a.bak", "x"}});
  repos.Tree().WriteFile("c/broken/.git/index", "DIRC garbage");
  repos.Tree().MakeDir("c/fresh");
  repos.Git("c/fresh", {"init", "-q"});
  repos.Write("c/fresh/b.bak", "y");
  Start("c");

  EXPECT_EQ(Attr("C:\\PROJ\\VENDOR\\LIB\\LIB.BAK") & dos::kReadOnly, dos::kReadOnly);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\PROJ\\VENDOR\\LIB\\MINE.BAK"), dos::kOk);
  EXPECT_EQ(Attr("C:\\WT\\TESTS\\DATA\\OLD.BAK") & dos::kReadOnly, dos::kReadOnly);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\WT\\TESTS\\DATA\\OLD.BAK"), dos::kAccessDenied);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\WT\\SCRATCH.BAK"), dos::kOk);
  for (const char* path : {"C:\\BROKEN\\A.BAK", "C:\\FRESH\\B.BAK"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Attr(path) & dos::kReadOnly, dos::kReadOnly);
    EXPECT_EQ(layer->DeleteFileWiped(path), dos::kAccessDenied);
  }
}

// A drive mapped in a project's subdirectory lies inside its work tree.
TEST_F(ProtectionTest, ADriveMappedInsideAWorkTreeIsProtectedByIt) {
  repos.MakeRepo("c/proj", kProject);
  repos.Write("c/proj/tests/scratch.bak", "mine");
  Start("c/proj/tests");
  EXPECT_EQ(Attr("C:\\DATA\\OLD.BAK"), dos::kArchive | dos::kReadOnly);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\DATA\\OLD.BAK"), dos::kAccessDenied);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\SCRATCH.BAK"), dos::kOk);
}

// A bare repository under another name loses nothing: with no commit its
// refs/heads and refs/tags are empty directories.
TEST_F(ProtectionTest, GitDirectoriesByAnotherNameAreNeverListed) {
  repos.Tree().MakeDir("c/store");
  repos.Git("c/store", {"init", "-q", "--bare"});
  repos.MakeRepo("c/proj", kProject);
  Start("c");
  EXPECT_EQ(FindFirstCode("C:\\STORE\\*.*"), dos::kAccessDenied);
  EXPECT_EQ(Attr("C:\\STORE"), dos::kDirectory | dos::kHidden);
  EXPECT_EQ(layer->RemoveDirectory("C:\\STORE\\REFS\\TAGS"), dos::kAccessDenied);
  EXPECT_TRUE(repos.Tree().Exists("c/store/refs/tags"));

  // A drive whose root lies inside one, or inside a .git, lists nothing.
  for (const char* root : {"c/store", "c/store/refs", "c/proj/.git/refs"}) {
    SCOPED_TRACE(root);
    Start(root);
    EXPECT_EQ(FindFirstCode("C:\\*.*"), dos::kAccessDenied);
  }
}

// A fixture tree as the host's root: its system directories, its var/tmp,
// a user's home, and dpkg records naming a file and a directory in it.
void MakeSystem(const GitRepos& repos) {
  repos.Write("root/usr/bin/tool", "binary");
  repos.Write("root/usr/share/doc/old.bak", "");
  repos.Write("root/etc/passwd.bak", "root:x:0:0");
  repos.Write("root/var/backups/passwd.bak", "root:x:0:0");
  repos.Write("root/var/tmp/x.tmp", "scratch");
  repos.Write("root/home/u/a.bak", "mine");
  repos.Write("root/home/u/keep.bak", "installed");
  repos.Tree().MakeDir("root/home/u/shared");
  repos.Tree().MakeDir("root/home/u/mine");
  repos.Write("root/var/lib/dpkg/info/base.list",
              "/.\n/usr\n/usr/bin\n/usr/bin/tool\n/home\n/home/u/keep.bak\n"
              "/home/u/shared\n");
}

TEST_F(ProtectionTest, TheInstalledSystemIsListedOnlyWhenMappedItself) {
  MakeSystem(repos);
  Start("root", "root");
  for (const char* dir : {"C:\\USR", "C:\\ETC", "C:\\VAR\\BACKUPS", "C:\\VAR\\LIB"}) {
    SCOPED_TRACE(dir);
    EXPECT_EQ(FindFirstCode(std::string(dir) + "\\*.*"), dos::kAccessDenied);
  }
  EXPECT_EQ(layer->DeleteFileWiped("C:\\VAR\\BACKUPS\\PASSWD.BAK"), dos::kAccessDenied);
  EXPECT_EQ(FindFirstCode("C:\\VAR\\*.*"), dos::kNoMoreFiles);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\VAR\\TMP\\X.TMP"), dos::kOk);

  // What dpkg records is kept wherever it lies.
  EXPECT_EQ(Attr("C:\\HOME\\U\\KEEP.BAK"), dos::kArchive | dos::kReadOnly);
  EXPECT_EQ(layer->SetAttributes("C:\\HOME\\U\\KEEP.BAK", dos::kArchive), dos::kOk);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\HOME\\U\\KEEP.BAK"), dos::kAccessDenied);
  EXPECT_EQ(layer->RemoveDirectory("C:\\HOME\\U\\SHARED"), dos::kAccessDenied);
  EXPECT_EQ(layer->RemoveDirectory("C:\\HOME\\U\\MINE"), dos::kOk);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\HOME\\U\\A.BAK"), dos::kOk);

  // A drive at a system directory is the user's choice: walked, with what
  // dpkg installed there kept.
  Start("root/usr", "root");
  EXPECT_EQ(Attr("C:\\BIN\\TOOL") & dos::kReadOnly, dos::kReadOnly);
  EXPECT_EQ(layer->DeleteFileWiped("C:\\SHARE\\DOC\\OLD.BAK"), dos::kOk);
  EXPECT_TRUE(repos.Tree().Exists("root/usr/bin/tool"));
  EXPECT_TRUE(repos.Tree().Exists("root/home/u/keep.bak"));
}

// A bind mount of the root shows the same system directories: they are
// known by device and inode, not by their path.
TEST_F(ProtectionTest, ABindMountOfTheRootHidesNoSystemDirectory) {
  MakeSystem(repos);
  repos.Tree().MakeDir("again");
  if (::mount(repos.Path("root").c_str(), repos.Path("again").c_str(), nullptr, MS_BIND,
              nullptr) != 0) {
    GTEST_SKIP() << "bind mount refused here";
  }
  Start("again", "root");
  EXPECT_EQ(FindFirstCode("C:\\USR\\*.*"), dos::kAccessDenied);
  EXPECT_EQ(FindFirstCode("C:\\VAR\\BACKUPS\\*.*"), dos::kAccessDenied);
  layer.reset();
  ::umount2(repos.Path("again").c_str(), MNT_DETACH);
}

// With no drive map the run starts where it was started: not in the
// installed system, nor in version-control metadata.
TEST(SystemDirs, ARunWithNoMapStartsOnlyInTheUsersOwnDirectories) {
  GitRepos repos;
  MakeSystem(repos);
  repos.Tree().MakeDir("root/home/u/proj");
  repos.Git("root/home/u/proj", {"init", "-q"});
  repos.Tree().MakeDir("root/home/u/store");
  repos.Git("root/home/u/store", {"init", "-q", "--bare"});
  const std::string root = repos.Path("root");
  const struct {
    const char* start;
    bool allowed;
  } cases[] = {
      {"home/u", true},         {"home/u/proj", true},
      {"var/tmp", true},        {"usr", false},
      {"usr/share/doc", false}, {"var/backups", false},
      {"home/u/proj/.git", false}, {"home/u/proj/.git/refs", false},
      {"home/u/store/refs", false},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(dos::MayStartIn(root, root + "/" + c.start, error), c.allowed)
        << c.start << ": " << error;
    if (!c.allowed) {
      EXPECT_NE(error.find(c.start), std::string::npos) << error;
    }
  }
}

}  // namespace
